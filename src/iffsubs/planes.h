// Plane conversion: ILBM bit planes into one byte per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace iffsubs {

// One row of eight plane rows, each `plane_row` bytes apart in `planes`, into
// `width` palette indices. Plane k gives bit k of a pixel; the leftmost
// pixel is the most significant bit of a plane row's first byte.
void planar_to_chunky(const std::uint8_t* planes, std::size_t plane_row, std::size_t width, std::uint8_t* chunky);

}  // namespace iffsubs
