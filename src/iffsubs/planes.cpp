// Plane conversion: eight bit planes into one byte per pixel; a picture of
// fewer planes has rows of zeros for the rest, so every plane count takes
// the same path. With SSE2, 128 pixels at a time by transposing bit
// matrices in registers, and the whole groups of 8 left over by one more
// such step that overlaps the last; rows shorter than 128 pixels, the last
// partial group, and hosts without SSE2 go eight pixels at a time through
// lookup tables.
#include "planes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iffsubs {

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

// Eight pixels from byte `group` of each plane row, written out plane by
// plane so that each is one load and one OR from its table.
[[gnu::always_inline]] inline std::uint64_t eight_pixels(const PlaneRows& p, std::size_t group)
{
    return SPREAD[0][p.row[0][group]] | SPREAD[1][p.row[1][group]] | SPREAD[2][p.row[2][group]] |
           SPREAD[3][p.row[3][group]] | SPREAD[4][p.row[4][group]] | SPREAD[5][p.row[5][group]] |
           SPREAD[6][p.row[6][group]] | SPREAD[7][p.row[7][group]];
}

#if defined(__SSE2__)

// Swaps, within every byte, the bits of `low` under `mask` shifted up by
// `shift` with the bits of `high` under `mask`: one step of transposing the
// 8 x 8 bit matrix that each byte position of the eight registers forms.
template <int shift>
[[gnu::always_inline]] inline void swap_bits(__m128i& high, __m128i& low, __m128i mask)
{
    const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi16(high, shift), low), mask);
    low = _mm_xor_si128(low, t);
    high = _mm_xor_si128(high, _mm_slli_epi16(t, shift));
}

// One step of the transpose: swap_bits for four pairs of registers.
template <int shift>
[[gnu::always_inline]] inline void swap_bits_of_pairs(__m128i& a0, __m128i& b0, __m128i& a1, __m128i& b1, __m128i& a2,
                                                      __m128i& b2, __m128i& a3, __m128i& b3, __m128i mask)
{
    swap_bits<shift>(a0, b0, mask);
    swap_bits<shift>(a1, b1, mask);
    swap_bits<shift>(a2, b2, mask);
    swap_bits<shift>(a3, b3, mask);
}

// 128 pixels: 16 bytes of each plane row. After the three steps register r
// holds, byte j, pixel 8j + 7 - r with plane k as bit k; interleaving the
// registers' bytes puts the pixels in order.
void sixteen_groups(const PlaneRows& p, std::size_t group, std::uint8_t* chunky)
{
    const auto load = [&](unsigned k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.row[k] + group)); };
    __m128i r0 = load(0), r1 = load(1), r2 = load(2), r3 = load(3), r4 = load(4), r5 = load(5), r6 = load(6),
            r7 = load(7);
    const __m128i nibbles = _mm_set1_epi8(0x0F), pairs = _mm_set1_epi8(0x33), bits = _mm_set1_epi8(0x55);
    swap_bits_of_pairs<4>(r0, r4, r1, r5, r2, r6, r3, r7, nibbles);
    swap_bits_of_pairs<2>(r0, r2, r1, r3, r4, r6, r5, r7, pairs);
    swap_bits_of_pairs<1>(r0, r1, r2, r3, r4, r5, r6, r7, bits);
    const __m128i b01l = _mm_unpacklo_epi8(r7, r6), b01h = _mm_unpackhi_epi8(r7, r6);
    const __m128i b23l = _mm_unpacklo_epi8(r5, r4), b23h = _mm_unpackhi_epi8(r5, r4);
    const __m128i b45l = _mm_unpacklo_epi8(r3, r2), b45h = _mm_unpackhi_epi8(r3, r2);
    const __m128i b67l = _mm_unpacklo_epi8(r1, r0), b67h = _mm_unpackhi_epi8(r1, r0);
    const __m128i c0 = _mm_unpacklo_epi16(b01l, b23l), c1 = _mm_unpackhi_epi16(b01l, b23l);
    const __m128i c2 = _mm_unpacklo_epi16(b01h, b23h), c3 = _mm_unpackhi_epi16(b01h, b23h);
    const __m128i d0 = _mm_unpacklo_epi16(b45l, b67l), d1 = _mm_unpackhi_epi16(b45l, b67l);
    const __m128i d2 = _mm_unpacklo_epi16(b45h, b67h), d3 = _mm_unpackhi_epi16(b45h, b67h);
    auto* out = reinterpret_cast<__m128i*>(chunky + 8 * group);
    _mm_storeu_si128(out + 0, _mm_unpacklo_epi32(c0, d0));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(c0, d0));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(c1, d1));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(c1, d1));
    _mm_storeu_si128(out + 4, _mm_unpacklo_epi32(c2, d2));
    _mm_storeu_si128(out + 5, _mm_unpackhi_epi32(c2, d2));
    _mm_storeu_si128(out + 6, _mm_unpacklo_epi32(c3, d3));
    _mm_storeu_si128(out + 7, _mm_unpackhi_epi32(c3, d3));
}

constexpr std::size_t SIMD_GROUPS = 16;

#endif

}  // namespace

PlaneRows plane_rows_at(const std::uint8_t* first, std::size_t stride, unsigned planes, const std::uint8_t* zeros)
{
    PlaneRows rows;
    for (unsigned k = 0; k < CHUNKY_PLANES; ++k)
        rows.row[k] = k < planes ? first + k * stride : zeros;
    return rows;
}

void planar_to_chunky(const PlaneRows& rows, std::size_t width, std::uint8_t* chunky)
{
    const std::size_t whole_groups = width / 8;
    std::size_t group = 0;
#if defined(__SSE2__)
    for (; group + SIMD_GROUPS <= whole_groups; group += SIMD_GROUPS)
        sixteen_groups(rows, group, chunky);
    // The whole groups left over are done by one more step that ends with
    // the last of them, overlapping groups already done with equal pixels.
    if (group >= SIMD_GROUPS && group < whole_groups) {
        sixteen_groups(rows, whole_groups - SIMD_GROUPS, chunky);
        group = whole_groups;
    }
#endif
    // Two groups a step while both are whole; then the rest one by one, the
    // last perhaps partial (the padding bits behind the last pixel are not
    // pixels).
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

void planar_to_chunky(const std::uint8_t* planes, std::size_t plane_row, std::size_t width, std::uint8_t* chunky)
{
    planar_to_chunky(plane_rows_at(planes, plane_row, CHUNKY_PLANES, nullptr), width, chunky);
}

WholePlanes allocate_whole_planes(unsigned count, std::size_t rows, std::size_t plane_row)
{
    WholePlanes planes{.bytes = nullptr, .plane_row = plane_row, .rows = rows, .count = count};
    // At most 8 x 65535 x 8192 bytes and a row: within 32 bits, but checked
    // all the same.
    const std::uint64_t size = (std::uint64_t{count} * rows + 1) * plane_row;
    if (size > SIZE_MAX)
        return planes;
    planes.bytes = allocate_uninitialized(static_cast<std::size_t>(size));
    if (planes.bytes)
        std::memset(planes.plane(count), 0, plane_row);
    return planes;
}

void whole_planes_to_chunky(const WholePlanes& planes, std::size_t width, std::uint8_t* pixels)
{
    PlaneRows row =
        plane_rows_at(planes.plane(0), planes.rows * planes.plane_row, planes.count, planes.plane(planes.count));
    for (std::size_t r = 0; r < planes.rows; ++r) {
        planar_to_chunky(row, width, pixels + r * width);
        for (unsigned k = 0; k < planes.count; ++k)
            row.row[k] += planes.plane_row;  // the row of zeros stays
    }
}

}  // namespace iffsubs
