// Plane conversion: eight bit planes into one byte per pixel, eight pixels
// at a time through lookup tables.
#include "iffsubs.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

using SpreadTable = std::array<std::uint64_t, 256>;

// SPREAD[k][b] holds eight bytes, one per bit of b, each 0 or 1 << k: in
// memory order the first is b's most significant bit, the leftmost pixel of
// a plane byte. Plane k's byte then adds its bit to eight pixels in one OR.
constexpr std::array<SpreadTable, CHUNKY_PLANES> make_spread()
{
    std::array<SpreadTable, CHUNKY_PLANES> tables{};
    for (unsigned k = 0; k < CHUNKY_PLANES; ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            for (unsigned i = 0; i < 8; ++i) {
                const std::uint64_t bit = ((b >> (7 - i)) & 1u) << k;
                const unsigned shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
                tables[k][b] |= bit << shift;
            }
        }
    }
    return tables;
}

constexpr std::array<SpreadTable, CHUNKY_PLANES> SPREAD = make_spread();

// The eight plane rows of one image row.
struct PlaneRows {
    const std::uint8_t* row[CHUNKY_PLANES];
};

// Eight pixels from byte `group` of each plane row, written out plane by
// plane so that each is one load and one OR from its table.
[[gnu::always_inline]] inline std::uint64_t eight_pixels(const PlaneRows& p, std::size_t group)
{
    return SPREAD[0][p.row[0][group]] | SPREAD[1][p.row[1][group]] | SPREAD[2][p.row[2][group]] |
           SPREAD[3][p.row[3][group]] | SPREAD[4][p.row[4][group]] | SPREAD[5][p.row[5][group]] |
           SPREAD[6][p.row[6][group]] | SPREAD[7][p.row[7][group]];
}

}  // namespace

void planar_to_chunky(const std::uint8_t* planes, std::size_t plane_row, std::size_t width,
                      std::uint8_t* chunky)
{
    PlaneRows rows;
    for (unsigned k = 0; k < CHUNKY_PLANES; ++k)
        rows.row[k] = planes + k * plane_row;
    // Two groups a step while both are whole; then the rest one by one, the
    // last perhaps partial (the padding bits behind the last pixel are not
    // pixels).
    const std::size_t whole_groups = width / 8;
    std::size_t group = 0;
    for (; group + 2 <= whole_groups; group += 2) {
        const std::uint64_t first = eight_pixels(rows, group), second = eight_pixels(rows, group + 1);
        std::memcpy(chunky + 8 * group, &first, sizeof first);
        std::memcpy(chunky + 8 * group + 8, &second, sizeof second);
    }
    for (; 8 * group < width; ++group) {
        const std::uint64_t pixels = eight_pixels(rows, group);
        std::memcpy(chunky + 8 * group, &pixels, std::min<std::size_t>(8, width - 8 * group));
    }
}
