// Plane conversion: eight bit planes into one byte per pixel, eight pixels
// at a time through a lookup table.
#include "iffsubs.h"

#include <array>
#include <bit>

namespace {

// SPREAD[b] holds eight bytes, 0 or 1, one per bit of b: in memory order the
// first is b's most significant bit, the leftmost pixel of a plane byte.
constexpr std::array<std::uint64_t, 256> make_spread()
{
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned i = 0; i < 8; ++i) {
            const std::uint64_t bit = (b >> (7 - i)) & 1u;
            const unsigned shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
            table[b] |= bit << shift;
        }
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> SPREAD = make_spread();

// Eight pixels from byte `group` of each of the eight plane rows.
std::uint64_t eight_pixels(const std::uint8_t* planes, std::size_t plane_row, std::size_t group)
{
    std::uint64_t pixels = 0;
    for (unsigned k = 0; k < CHUNKY_PLANES; ++k)
        pixels |= SPREAD[planes[k * plane_row + group]] << k;
    return pixels;
}

}  // namespace

void planar_to_chunky(const std::uint8_t* planes, std::size_t plane_row, std::size_t width,
                      std::uint8_t* chunky)
{
    const std::size_t whole_groups = width / 8;
    for (std::size_t group = 0; group < whole_groups; ++group) {
        const std::uint64_t pixels = eight_pixels(planes, plane_row, group);
        std::memcpy(chunky + 8 * group, &pixels, sizeof pixels);
    }
    // The padding bits behind the last pixel are not pixels.
    if (const std::size_t rest = width % 8; rest != 0) {
        const std::uint64_t pixels = eight_pixels(planes, plane_row, whole_groups);
        std::memcpy(chunky + 8 * whole_groups, &pixels, rest);
    }
}
