// The driver: centering and the run sequence. The program's entry point is
// in main.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "iffsubs/iffsubs.h"

namespace lbm640 {

// Every output image is this wide, and no wider input is accepted.
inline constexpr int OUTPUT_WIDTH = 640;

// Widens a `width` x `height` image (1 <= width <= OUTPUT_WIDTH) into
// `destination`, OUTPUT_WIDTH x `height` bytes, with the picture in the middle.
void center_rows(const std::uint8_t* source, std::size_t width, std::size_t height, std::uint8_t* destination);

// Reads `input_name`, centers it and writes `output_name`: load_lbm,
// center_rows, save_lbm. Returns EXIT_STATUS_OK; every failure ends the
// process on the way, in load_lbm, save_lbm or an assertion.
int center_file(const char* input_name, const char* output_name);

// What a run makes of an input file's bytes: the whole output file, or the
// failure the program would have reported.
struct CenteredFile {
    iffsubs::Failure failure;  // FAILURE_NONE when `file` holds the output
    iffsubs::PbmFile file;
    iffsubs::BitMapHeader input_header{};  // as read; all zero when no BMHD was read
};

// The run without the files, from the same parts (read_lbm, center_rows,
// build_pbm): no system call, nothing printed, the process never ended.
// `read_failed`: reading the input stopped on an error after `input`.
CenteredFile center_bytes(std::span<const std::uint8_t> input, bool read_failed);

// What a failure of center_bytes names when the input is called
// `input_name`: failure_text, failure_stream and failure_status of it are
// the line (without its end), stream and status the program gives.
iffsubs::FailureContext run_failure_context(const char* input_name);

}  // namespace lbm640
