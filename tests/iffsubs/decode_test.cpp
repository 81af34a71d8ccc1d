// Body decoding: PBM and ILBM rows, plain and packed, the mask plane, bit
// order, refusals, and bodies that end early or fail to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "iffsubs/decode.h"
#include "support.h"

using namespace iffsubs;

namespace {

Bytes decode(FormType form_type, const BitMapHeader& header, InputStream& stream, Failure& result)
{
    Bytes pixels(std::size_t{header.Width} * header.Height, 0);
    result = decode_body(form_type, header, pixels.data(), header.Height, stream);
    return pixels;
}

// Bodies written out byte by byte, each showing one layout rule: an odd PBM
// row's pad byte is dropped; plane 0 is a pixel's low bit and plane 7 its
// high one; an ILBM plane row of width 100 takes 14 bytes, and the padding
// bits behind pixel 99 are no pixels. The whole body is consumed.
struct BodyCase {
    const char* name;
    FormType form_type;
    BitMapHeader header;
    Bytes body;
    Bytes pixels;
};

// Each body decodes to its pixels without a failure, and is read to its end.
void expect_bodies_decode(const std::vector<BodyCase>& cases)
{
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream stream = stream_over(c.body);
        Failure result = FAILURE_UNDECODABLE;
        EXPECT_EQ(to_hex(decode(c.form_type, c.header, stream, result)), to_hex(c.pixels));
        EXPECT_EQ(result, FAILURE_NONE);
        EXPECT_EQ(stream.position, c.body.size());
    }
}

TEST(DecodeBody, HandWrittenBodiesFollowTheLayoutRules)
{
    // Width 100, two rows: byte 12 of plane rows 0 and 3 set, so pixels 96 to
    // 99 are 1 + 8 and everything else 0.
    Bytes width_100_row;
    for (unsigned plane = 0; plane < 8; ++plane) {
        Bytes row(14, 0);
        if (plane == 0 || plane == 3)
            row[12] = 0xFF;
        width_100_row = concat({width_100_row, row});
    }
    Bytes width_100_pixels(100, 0);
    std::fill(width_100_pixels.begin() + 96, width_100_pixels.end(), 9);
    expect_bodies_decode({
        {"PBM, odd width: the pad byte is dropped", FORM_TYPE_PBM, make_header(3, 2, 0), hex("01 02 03 FF 04 05 06 FF"),
         hex("01 02 03 04 05 06")},
        {"ILBM: plane 0 is the low bit", FORM_TYPE_ILBM, make_header(8, 1, 0),
         hex("80 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00"), hex("81 00 00 00 00 00 00 00")},
        {"ILBM, width 100: fourteen bytes a plane row", FORM_TYPE_ILBM, make_header(100, 2, 0),
         concat({width_100_row, width_100_row}), concat({width_100_pixels, width_100_pixels})},
    });
}

// Every form, compression and masking the decoder knows, at widths around the
// padding boundaries: the pixels come back and the body is consumed exactly,
// so a row that takes one byte too many or too few shows.
TEST(DecodeBody, ReadsWhatEachLayoutStores)
{
    const struct {
        const char* name;
        FormType form_type;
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
            const Bytes body =
                layout.form_type == FORM_TYPE_ILBM ? ilbm_body(header, pixels) : pbm_body(header, pixels);
            const Bytes data = concat({body, hex("AB CD")});
            InputStream stream = stream_over(data);
            Failure result = FAILURE_UNDECODABLE;
            EXPECT_EQ(decode(layout.form_type, header, stream, result), pixels);
            EXPECT_EQ(result, FAILURE_NONE);
            EXPECT_EQ(stream.position, body.size());
        }
    }
}

TEST(DecodeBody, RefusesWithoutReading)
{
    const std::tuple<const char*, FormType, std::uint8_t> cases[] = {
        {"PBM with 4 planes", FORM_TYPE_PBM, 4},
        {"ILBM with 4 planes", FORM_TYPE_ILBM, 4},
        {"ILBM with 24 planes", FORM_TYPE_ILBM, 24},
        {"unknown form type", static_cast<FormType>(2), 8},
    };
    for (const auto& [name, form_type, planes] : cases) {
        SCOPED_TRACE(name);
        const Bytes body = repeat(64, 0x11);
        InputStream stream = stream_over(body);
        Failure result = FAILURE_NONE;
        decode(form_type, make_header(8, 2, 0, 0, planes), stream, result);
        EXPECT_EQ(result, FAILURE_UNDECODABLE);
        EXPECT_EQ(stream.position, 0u);
    }
}

TEST(DecodeBody, BodyEndingEarlyReadsAs255)
{
    expect_bodies_decode({
        {"PBM plain", FORM_TYPE_PBM, make_header(4, 2, 0), hex("01 02 03 04 05"), hex("01 02 03 04 05 FF FF FF")},
        {"PBM packed, cut inside a literal", FORM_TYPE_PBM, make_header(4, 2, 1), hex("03 01 02"),
         hex("01 02 FF FF FF FF FF FF")},
        {"PBM packed, cut after a run", FORM_TYPE_PBM, make_header(3, 2, 1), hex("FD 07"), hex("07 07 07 FF FF FF")},
        {"ILBM, no body at all", FORM_TYPE_ILBM, make_header(5, 2, 1), {}, repeat(10, 0xFF)},
    });
}

// The file's read failed after the bytes the stream holds: every row is
// still produced, the missing bytes as 255, and the error shows only when
// the rows reach past those bytes.
TEST(DecodeBody, ReadErrorIsReportedAfterAllRows)
{
    for (const int compression : {0, 1}) {
        for (const FormType form_type : {FORM_TYPE_PBM, FORM_TYPE_ILBM}) {
            SCOPED_TRACE(std::to_string(form_type) + " compression " + std::to_string(compression));
            const BitMapHeader header = make_header(6, 3, static_cast<std::uint8_t>(compression));
            const Bytes pixels = noise(18, 3);
            const Bytes body = form_type == FORM_TYPE_ILBM ? ilbm_body(header, pixels) : pbm_body(header, pixels);
            const Bytes cut(body.begin(), body.end() - 1);

            InputStream whole = stream_over(body, true);
            Failure result = FAILURE_UNDECODABLE;
            EXPECT_EQ(decode(form_type, header, whole, result), pixels);
            EXPECT_EQ(result, FAILURE_NONE) << "the body ends before the failed part";

            InputStream short_of_it = stream_over(cut, true);
            decode(form_type, header, short_of_it, result);
            EXPECT_EQ(result, FAILURE_UNDECODABLE);

            InputStream nothing = stream_over(Bytes{}, true);
            EXPECT_EQ(decode(form_type, header, nothing, result), repeat(18, 0xFF));
            EXPECT_EQ(result, FAILURE_UNDECODABLE);
        }
    }
}

}  // namespace
