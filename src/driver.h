// The driver: centering and the run sequence. The program's entry point is
// in main.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// Every output image is this wide, and no wider input is accepted.
inline constexpr int OUTPUT_WIDTH = 640;

// Widens a `width` x `height` image (1 <= width <= OUTPUT_WIDTH) into
// `destination`, OUTPUT_WIDTH x `height` bytes, with the picture in the middle.
void center_rows(const std::uint8_t* source, std::size_t width, std::size_t height, std::uint8_t* destination);

// Reads `input_name`, centers it and writes `output_name`. Returns the exit
// status; a failure in reading or writing ends the process in load_lbm or
// save_lbm.
int center_file(const char* input_name, const char* output_name);
