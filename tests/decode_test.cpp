// Body decoding: PBM and ILBM rows, plain and packed, the mask plane, bit
// order, refusals, and bodies that end early or fail to read.
#include <gtest/gtest.h>

#include "iffsubs.h"
#include "support.h"

namespace {

Bytes decode(int form_type, const BitMapHeader& header, InputStream& stream, int& result)
{
    Bytes pixels(std::size_t{header.Width} * header.Height, 0);
    result = decode_body(form_type, header, pixels.data(), header.Height, stream);
    return pixels;
}

TEST(DecodeBody, PbmOddWidthDropsThePadByte)
{
    const Bytes body = hex("01 02 03 FF 04 05 06 FF");
    InputStream stream = stream_over(body);
    int result = -1;
    const Bytes pixels = decode(FORM_TYPE_PBM, make_header(3, 2, 0), stream, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(to_hex(pixels), "01 02 03 04 05 06");
    EXPECT_EQ(stream.position, 8u);
}

// Every form, compression and masking the decoder knows, at widths around the
// padding boundaries: the pixels come back and the body is consumed exactly,
// so a row that takes one byte too many or too few shows.
TEST(DecodeBody, ReadsWhatEachLayoutStores)
{
    const struct {
        const char* name;
        int form_type;
        std::uint8_t compression, masking;
    } layouts[] = {
        {"PBM plain", FORM_TYPE_PBM, 0, 0},
        {"PBM packed", FORM_TYPE_PBM, 1, 0},
        {"PBM compression 2 read plainly", FORM_TYPE_PBM, 2, 0},
        {"PBM masking 1 has no mask row", FORM_TYPE_PBM, 1, 1},
        {"ILBM plain", FORM_TYPE_ILBM, 0, 0},
        {"ILBM packed", FORM_TYPE_ILBM, 1, 0},
        {"ILBM compression 2 read plainly", FORM_TYPE_ILBM, 2, 0},
        {"ILBM packed with mask plane", FORM_TYPE_ILBM, 1, 1},
        {"ILBM plain with mask plane", FORM_TYPE_ILBM, 0, 1},
        {"ILBM masking 2 has no mask plane", FORM_TYPE_ILBM, 1, 2},
        {"ILBM masking 3 has no mask plane", FORM_TYPE_ILBM, 0, 3},
    };
    for (const auto& layout : layouts) {
        for (const std::uint16_t width : std::initializer_list<std::uint16_t>{1, 3, 8, 15, 16, 17, 100, 321}) {
            SCOPED_TRACE(std::string(layout.name) + ", width " + std::to_string(width));
            const BitMapHeader header = make_header(width, 3, layout.compression, layout.masking);
            const Bytes pixels = noise(std::size_t{width} * 3, width);
            const Bytes body = layout.form_type == FORM_TYPE_ILBM ? ilbm_body(header, pixels)
                                                                 : pbm_body(header, pixels);
            const Bytes data = concat({body, hex("AB CD")});
            InputStream stream = stream_over(data);
            int result = -1;
            EXPECT_EQ(decode(layout.form_type, header, stream, result), pixels);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(stream.position, body.size());
        }
    }
}

TEST(DecodeBody, IlbmPlaneZeroIsTheLowBit)
{
    const Bytes body = hex("80 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00");
    InputStream stream = stream_over(body);
    int result = -1;
    const Bytes pixels = decode(FORM_TYPE_ILBM, make_header(8, 1, 0), stream, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(to_hex(pixels), "81 00 00 00 00 00 00 00");
}

TEST(DecodeBody, IlbmWidth100UsesFourteenBytesPerPlaneRow)
{
    // Byte 12 of plane rows 0 and 3 set: pixels 96 to 99 get 1 + 8; the
    // padding bits behind them (pixels 100 to 103) are not pixels.
    Bytes body;
    for (unsigned plane = 0; plane < 8; ++plane) {
        Bytes row(14, 0);
        if (plane == 0 || plane == 3)
            row[12] = 0xFF;
        body = concat({body, row});
    }
    const Bytes two_rows = concat({body, body});
    InputStream stream = stream_over(two_rows);
    int result = -1;
    const Bytes pixels = decode(FORM_TYPE_ILBM, make_header(100, 2, 0), stream, result);
    Bytes want_row(100, 0);
    for (std::size_t x = 96; x < 100; ++x)
        want_row[x] = 9;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pixels, concat({want_row, want_row}));
    EXPECT_EQ(stream.position, 224u);
}

TEST(DecodeBody, RefusesWithoutReading)
{
    const struct {
        const char* name;
        int form_type;
        std::uint8_t planes;
    } cases[] = {
        {"PBM with 4 planes", FORM_TYPE_PBM, 4},
        {"ILBM with 4 planes", FORM_TYPE_ILBM, 4},
        {"ILBM with 24 planes", FORM_TYPE_ILBM, 24},
        {"unknown form type", 2, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes body = repeat(64, 0x11);
        InputStream stream = stream_over(body);
        int result = 0;
        decode(c.form_type, make_header(8, 2, 0, 0, c.planes), stream, result);
        EXPECT_LT(result, 0);
        EXPECT_EQ(stream.position, 0u);
    }
}

TEST(DecodeBody, BodyEndingEarlyReadsAs255)
{
    const struct {
        const char* name;
        int form_type;
        BitMapHeader header;
        Bytes body;
        Bytes pixels;
    } cases[] = {
        {"PBM plain", FORM_TYPE_PBM, make_header(4, 2, 0), hex("01 02 03 04 05"),
         hex("01 02 03 04 05 FF FF FF")},
        {"PBM packed, cut inside a literal", FORM_TYPE_PBM, make_header(4, 2, 1), hex("03 01 02"),
         hex("01 02 FF FF FF FF FF FF")},
        {"PBM packed, cut after a run", FORM_TYPE_PBM, make_header(3, 2, 1), hex("FD 07"),
         hex("07 07 07 FF FF FF")},
        {"ILBM, no body at all", FORM_TYPE_ILBM, make_header(5, 2, 1), {}, repeat(10, 0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream stream = stream_over(c.body);
        int result = -1;
        EXPECT_EQ(to_hex(decode(c.form_type, c.header, stream, result)), to_hex(c.pixels));
        EXPECT_EQ(result, 0);
    }
}

// The file's read failed after the bytes the stream holds: every row is
// still produced, the missing bytes as 255, and the error shows only when
// the rows reach past those bytes.
TEST(DecodeBody, ReadErrorIsReportedAfterAllRows)
{
    for (const int compression : {0, 1}) {
        for (int form_type : {FORM_TYPE_PBM, FORM_TYPE_ILBM}) {
            SCOPED_TRACE(std::to_string(form_type) + " compression " + std::to_string(compression));
            const BitMapHeader header = make_header(6, 3, static_cast<std::uint8_t>(compression));
            const Bytes pixels = noise(18, 3);
            const Bytes body = form_type == FORM_TYPE_ILBM ? ilbm_body(header, pixels) : pbm_body(header, pixels);
            const Bytes cut(body.begin(), body.end() - 1);

            InputStream whole = stream_over(body, true);
            int result = -1;
            EXPECT_EQ(decode(form_type, header, whole, result), pixels);
            EXPECT_EQ(result, 0) << "the body ends before the failed part";

            InputStream short_of_it = stream_over(cut, true);
            decode(form_type, header, short_of_it, result);
            EXPECT_NE(result, 0);

            InputStream nothing = stream_over(Bytes{}, true);
            EXPECT_EQ(decode(form_type, header, nothing, result), repeat(18, 0xFF));
            EXPECT_NE(result, 0);
        }
    }
}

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
