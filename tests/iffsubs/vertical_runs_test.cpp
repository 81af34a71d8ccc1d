// Vertical word runs (ILBM Compression 2): each command kind, words that run
// on into the next column, chunks that end early, are missing or are not
// VDAT, and more words than a plane holds.
#include <gtest/gtest.h>

#include "iffsubs/decode.h"
#include "iffsubs/vertical_runs.h"
#include "support.h"

using namespace iffsubs;

namespace {

// The pictures here are 32 pixels wide (two words a plane row) and 3 rows
// high, so a plane holds six words: column 0 top to bottom, then column 1.
constexpr std::uint16_t WIDTH = 32, HEIGHT = 3;

// The palette indices that whole planes give by the bit rule, each plane
// HEIGHT rows of four bytes.
Bytes pixels_of(const std::vector<Bytes>& planes)
{
    Bytes pixels(std::size_t{WIDTH} * HEIGHT, 0);
    for (std::size_t k = 0; k < planes.size(); ++k)
        for (std::size_t y = 0; y < HEIGHT; ++y)
            for (std::size_t x = 0; x < WIDTH; ++x)
                if (planes[k][y * 4 + x / 8] & (0x80u >> (x % 8)))
                    pixels[y * WIDTH + x] = static_cast<std::uint8_t>(pixels[y * WIDTH + x] | (1u << k));
    return pixels;
}

Bytes vdat(const Bytes& content) { return chunk("VDAT", content); }

struct RunsCase {
    const char* name;
    std::uint8_t planes;
    Bytes body;
    std::vector<Bytes> want;  // each plane's rows, top first
};

TEST(VerticalRuns, EachCommandFillsThePlaneDownItsColumns)
{
    const Bytes six_words = hex("0102 0304 0506 0708 090A 0B0C");
    // Six words placed down column 0, then column 1.
    const Bytes six_placed = hex("0102 0708  0304 090A  0506 0B0C");
    const Bytes unfilled = repeat(12, 0xFF);
    const RunsCase cases[] = {
        {"the three-row example: -2, then 3 of a word, then 0 and one word",
         1,
         vdat(hex("0005 FE 03 00  AAAA BBBB 1234 0001 5678")),
         {hex("AAAA 1234  BBBB 1234  1234 5678")}},
        {"1: a word n and a word w, then w n times", 1, vdat(hex("0003 01 0006 5A5A")), {repeat(12, 0x5A)}},
        {"n of 2 or more: a word w, then w n times", 1, vdat(hex("0003 06 C3C3")), {repeat(12, 0xC3)}},
        {"1 with n = 0 puts nothing",
         1,
         vdat(hex("0004 01 02  0000 5A5A  1234 5678")),
         {hex("1234 FFFF  1234 FFFF  FFFF FFFF")}},
        {"-n: the next n words", 1, vdat(concat({hex("0003 FA"), six_words})), {six_placed}},
        {"0: a word n, then the next n words", 1, vdat(concat({hex("0003 00 0006"), six_words})), {six_placed}},
        {"no command byte (c = 2): nothing is filled", 1, vdat(hex("0002 1111 2222")), {unfilled}},
        {"c below 2: no command either", 1, vdat(hex("0001 1111 2222")), {unfilled}},
        {"more words than the plane holds: the rest is ignored",
         1,
         vdat(hex("0004 09 FE 7777 1234 5678")),
         {repeat(12, 0x77)}},
        {"words past the content's end read as FFFF",
         1,
         vdat(hex("0003 FA 1234")),
         {hex("1234 FFFF  FFFF FFFF  FFFF FFFF")}},
        {"words never put read as FF", 1, vdat(hex("0003 02 4444")), {hex("4444 FFFF  4444 FFFF  FFFF FFFF")}},
        {"an odd content: the next plane's chunk after its pad byte",
         2,
         concat({vdat(concat({hex("0003 FA"), six_words})), vdat(hex("0003 01 0006 0F0F"))}),
         {six_placed, repeat(12, 0x0F)}},
        {"a later plane missing", 2, vdat(hex("0003 06 C3C3")), {repeat(12, 0xC3), unfilled}},
        {"a chunk that is not VDAT ends the body",
         2,
         concat({chunk("XDAT", hex("0003 06 C3C3")), vdat(hex("0003 06 3C3C"))}),
         {unfilled, unfilled}},
        {"a body cut inside a plane",
         2,
         concat({vdat(hex("0003 06 C3C3")), text_bytes("VDAT"), be32(15), hex("0003 FA 1234")}),
         {repeat(12, 0xC3), hex("1234 FFFF  FFFF FFFF  FFFF FFFF")}},
    };
    for (const RunsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BitMapHeader header = make_header(WIDTH, HEIGHT, COMPRESSION_VERTICAL_RUNS, 0, c.planes);
        InputStream stream = stream_over(c.body);
        Bytes pixels(std::size_t{WIDTH} * HEIGHT, 0xEE);
        EXPECT_EQ(decode_body(FORM_TYPE_ILBM, header, pixels.data(), HEIGHT, stream), FAILURE_NONE);
        EXPECT_EQ(to_hex(pixels), to_hex(pixels_of(c.want)));
    }
}

// The mask plane's chunk follows the colour planes' and is never read: not
// even past the bytes of a failed read, where reading would be an error.
TEST(VerticalRuns, TheMaskPlanesChunkIsNotRead)
{
    const BitMapHeader header = make_header(WIDTH, HEIGHT, COMPRESSION_VERTICAL_RUNS, MASKING_HAS_MASK, 1);
    const Bytes body = concat({vdat(hex("0003 06 C3C3")), text_bytes("VDAT"), be32(100), hex("0003")});
    InputStream stream = stream_over(body, true);
    Bytes pixels(std::size_t{WIDTH} * HEIGHT);
    EXPECT_EQ(decode_vertical_runs(header, pixels.data(), HEIGHT, stream), FAILURE_NONE);
    EXPECT_EQ(to_hex(pixels), to_hex(pixels_of({repeat(12, 0xC3)})));
}

// A plane's words need not end with a column, nor the chunk with the
// plane: a run goes on at the top of the next column.
TEST(VerticalRuns, ARunGoesOnIntoTheNextColumn)
{
    const BitMapHeader header = make_header(WIDTH, HEIGHT, COMPRESSION_VERTICAL_RUNS, 0, 1);
    const Bytes body = vdat(hex("0004 02 03 1111 2222"));
    InputStream stream = stream_over(body);
    Bytes pixels(std::size_t{WIDTH} * HEIGHT);
    ASSERT_EQ(decode_vertical_runs(header, pixels.data(), HEIGHT, stream), FAILURE_NONE);
    EXPECT_EQ(to_hex(pixels), to_hex(pixels_of({hex("1111 2222  1111 2222  2222 FFFF")})));
}

// Pictures of every size around the steps the columns are turned into rows
// in (eight columns by eight rows, the last step overlapping), each plane
// one copy command: they come back as they were.
TEST(VerticalRuns, EverySizeComesBackWhole)
{
    for (const std::uint16_t width : std::initializer_list<std::uint16_t>{1, 16, 17, 113, 127, 128, 129, 200, 321}) {
        for (const std::uint16_t height : std::initializer_list<std::uint16_t>{1, 7, 8, 9, 17, 30}) {
            const auto planes = static_cast<std::uint8_t>(1 + (width + height) % 8);
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(planes) +
                         " planes");
            const BitMapHeader header = make_header(width, height, COMPRESSION_VERTICAL_RUNS, 0, planes);
            const Bytes pixels = noise(std::size_t{width} * height, width * height, 1u << planes);
            const Bytes body = vertical_runs_body(header, pixels);
            InputStream stream = stream_over(body);
            Bytes got(pixels.size());
            ASSERT_EQ(decode_vertical_runs(header, got.data(), height, stream), FAILURE_NONE);
            EXPECT_EQ(got, pixels);
        }
    }
}

}  // namespace
