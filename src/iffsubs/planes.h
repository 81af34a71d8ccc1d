// Plane conversion: ILBM bit planes into one byte per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format.h"
#include "iffsubs.h"

namespace iffsubs {

// The plane rows of one image row, plane 0 first: a pixel's bit k comes
// from plane k, its leftmost pixel from the most significant bit of a
// plane row's first byte. Every image has eight here; the planes above
// those a picture has point at a row of zeros.
struct PlaneRows {
    const std::uint8_t* row[CHUNKY_PLANES];
};

// `planes` (1 to 8) plane rows, each `stride` bytes after the one before,
// the first at `first`; the rest `zeros`, a row of zero bytes at least as
// long as a plane row.
PlaneRows plane_rows_at(const std::uint8_t* first, std::size_t stride, unsigned planes, const std::uint8_t* zeros);

// One row of `width` palette indices into `chunky`, from its plane rows.
void planar_to_chunky(const PlaneRows& rows, std::size_t width, std::uint8_t* chunky);

// The same from eight plane rows, each `plane_row` bytes after the one
// before in `planes`.
void planar_to_chunky(const std::uint8_t* planes, std::size_t plane_row, std::size_t width, std::uint8_t* chunky);

// Whole planes one after another, as ACBM and vertical runs hold them:
// `count` planes of `rows` plane rows, each `plane_row` bytes, and a row of
// zeros behind them for the planes the picture lacks.
struct WholePlanes {
    Buffer bytes;  // null when the memory cannot be had
    std::size_t plane_row = 0;
    std::size_t rows = 0;
    unsigned count = 0;
    std::uint8_t* plane(unsigned k) const { return bytes.get() + k * rows * plane_row; }
};

// The planes' bytes are left as they are but for the row of zeros.
WholePlanes allocate_whole_planes(unsigned count, std::size_t rows, std::size_t plane_row);

// Every row of whole planes into `pixels`, `width` palette indices a row.
void whole_planes_to_chunky(const WholePlanes& planes, std::size_t width, std::uint8_t* pixels);

}  // namespace iffsubs
