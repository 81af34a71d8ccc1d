// Plane conversion: bit planes into one byte per pixel.
#include <gtest/gtest.h>

#include "iffsubs/format.h"
#include "iffsubs/planes.h"
#include "support.h"

using namespace iffsubs;

namespace {

// Eight or 128 pixels a step must give what the bit rule gives one pixel at
// a time, for every plane count and at every width (whole and partial
// groups, and whole groups left over after steps of 128 pixels), and write
// no byte past the row. The planes a picture lacks are rows of zeros.
TEST(PlanarToChunky, FollowsTheBitRuleForEveryPlaneCountAndWidth)
{
    for (unsigned planes = 1; planes <= 8; ++planes) {
        for (std::size_t width = 1; width <= 300; ++width) {
            SCOPED_TRACE(std::to_string(planes) + " planes, width " + std::to_string(width));
            const std::size_t plane_row = ilbm_plane_row_bytes(width);
            const Bytes rows = noise(planes * plane_row, static_cast<std::uint32_t>(width * planes));
            const Bytes zeros(plane_row, 0);
            Bytes want(width);
            for (std::size_t x = 0; x < width; ++x)
                for (unsigned k = 0; k < planes; ++k)
                    if (rows[k * plane_row + x / 8] & (0x80u >> (x % 8)))
                        want[x] = static_cast<std::uint8_t>(want[x] | (1u << k));
            Bytes got(width + 8, 0xAA);
            planar_to_chunky(plane_rows_at(rows.data(), plane_row, planes, zeros.data()), width, got.data());
            EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(width)), want);
            EXPECT_EQ(Bytes(got.begin() + static_cast<long>(width), got.end()), repeat(8, 0xAA));
            if (planes == 8) {
                Bytes eight(width + 8, 0xAA);
                planar_to_chunky(rows.data(), plane_row, width, eight.data());
                EXPECT_EQ(eight, got) << "eight rows apart";
            }
        }
    }
}

// Whole planes one after another: row r of plane k is plane_size * k +
// plane_row * r bytes in, and the planes a picture lacks read as zeros,
// even where the memory held something else before.
TEST(WholePlanesToChunky, TakesEachRowFromEveryPlane)
{
    const std::size_t width = 20, rows = 3, plane_row = ilbm_plane_row_bytes(width);
    for (const unsigned count : {1u, 3u, 8u}) {
        SCOPED_TRACE(count);
        const Bytes pixels = noise(width * rows, count, 1u << count);
        {
            const Buffer dirty = allocate_uninitialized((count * rows + 1) * plane_row);
            std::fill(dirty.get(), dirty.get() + (count * rows + 1) * plane_row, 0xFF);
        }
        WholePlanes planes = allocate_whole_planes(count, rows, plane_row);
        ASSERT_NE(planes.bytes, nullptr);
        for (unsigned k = 0; k < count; ++k) {
            const Bytes plane = whole_plane(pixels, width, rows, k);
            std::copy(plane.begin(), plane.end(), planes.plane(k));
        }
        Bytes got(width * rows);
        whole_planes_to_chunky(planes, width, got.data());
        EXPECT_EQ(got, pixels);
    }
}

}  // namespace
