// Plane conversion: eight bit planes into one byte per pixel.
#include <gtest/gtest.h>

#include "iffsubs/format.h"
#include "iffsubs/planes.h"
#include "support.h"

using namespace iffsubs;

namespace {

// Eight or 128 pixels a step must give what the bit rule gives one pixel at
// a time, at every width (whole and partial groups, and whole groups left
// over after steps of 128 pixels), and write no byte past the row.
TEST(PlanarToChunky, FollowsTheBitRuleAtEveryWidth)
{
    for (std::size_t width = 1; width <= 300; ++width) {
        SCOPED_TRACE(width);
        const std::size_t plane_row = ilbm_plane_row_bytes(width);
        const Bytes planes = noise(8 * plane_row, static_cast<std::uint32_t>(width));
        Bytes want(width);
        for (std::size_t x = 0; x < width; ++x)
            for (unsigned k = 0; k < 8; ++k)
                if (planes[k * plane_row + x / 8] & (0x80u >> (x % 8)))
                    want[x] = static_cast<std::uint8_t>(want[x] | (1u << k));
        Bytes got(width + 8, 0xAA);
        planar_to_chunky(planes.data(), plane_row, width, got.data());
        EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(width)), want);
        EXPECT_EQ(Bytes(got.begin() + static_cast<long>(width), got.end()), repeat(8, 0xAA));
    }
}

}  // namespace
