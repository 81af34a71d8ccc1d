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

// The body data that the form type and the header's Compression and Masking
// store for `pixels`, made by the test's own encoders.
Bytes stored(FormType form_type, const BitMapHeader& header, const Bytes& pixels)
{
    if (form_type == FORM_TYPE_PBM)
        return pbm_body(header, pixels);
    if (form_type == FORM_TYPE_ACBM)
        return acbm_body(header, pixels);
    if (header.Compression == COMPRESSION_VERTICAL_RUNS)
        return vertical_runs_body(header, pixels);
    return ilbm_body(header, pixels);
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
        {"ILBM, 3 planes: the bits above them are 0", FORM_TYPE_ILBM, make_header(8, 1, 0, 0, 3),
         hex("AA 00 CC 00 F0 00"), hex("07 06 05 04 03 02 01 00")},
        {"ILBM, 1 plane and a mask plane", FORM_TYPE_ILBM, make_header(8, 2, 0, MASKING_HAS_MASK, 1),
         hex("81 00 FF FF 18 00 FF FF"), hex("01 00 00 00 00 00 00 01 00 00 00 01 01 00 00 00")},
        {"ACBM, 2 planes of 2 rows, whole planes one after another", FORM_TYPE_ACBM, make_header(8, 2, 1, 0, 2),
         hex("F0 00 0F 00 CC 00 33 00"), hex("03 03 01 01 02 02 00 00 00 00 02 02 01 01 03 03")},
        {"PBM, odd width: the pad byte is dropped", FORM_TYPE_PBM, make_header(3, 2, 0), hex("01 02 03 FF 04 05 06 FF"),
         hex("01 02 03 04 05 06")},
        {"ILBM: plane 0 is the low bit", FORM_TYPE_ILBM, make_header(8, 1, 0),
         hex("80 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00"), hex("81 00 00 00 00 00 00 00")},
        {"ILBM, width 100: fourteen bytes a plane row", FORM_TYPE_ILBM, make_header(100, 2, 0),
         concat({width_100_row, width_100_row}), concat({width_100_pixels, width_100_pixels})},
    });
}

// Every form, compression and masking the decoder knows, with every plane
// count, at widths around the padding boundaries: the pixels come back and
// the body is consumed exactly, so a row that takes one byte too many or
// too few shows.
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
        {"ILBM vertical runs", FORM_TYPE_ILBM, 2, 0},
        {"ILBM vertical runs, no mask plane chunk read", FORM_TYPE_ILBM, 2, 1},
        {"ILBM compression 3 read plainly", FORM_TYPE_ILBM, 3, 0},
        {"ILBM packed with mask plane", FORM_TYPE_ILBM, 1, 1},
        {"ILBM plain with mask plane", FORM_TYPE_ILBM, 0, 1},
        {"ILBM masking 2 has no mask plane", FORM_TYPE_ILBM, 1, 2},
        {"ILBM masking 3 has no mask plane", FORM_TYPE_ILBM, 0, 3},
        {"ACBM", FORM_TYPE_ACBM, 0, 0},
        {"ACBM, compression 1 read plainly", FORM_TYPE_ACBM, 1, 0},
    };
    for (const auto& layout : layouts) {
        for (std::uint8_t planes = 1; planes <= 8; ++planes) {
            for (const std::uint16_t width : std::initializer_list<std::uint16_t>{1, 3, 8, 15, 16, 17, 100, 321}) {
                SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(planes) + " planes, width " +
                             std::to_string(width));
                const BitMapHeader header = make_header(width, 3, layout.compression, layout.masking, planes);
                const Bytes pixels = noise(std::size_t{width} * 3, width, 1u << planes);
                const Bytes body = stored(layout.form_type, header, pixels);
                const Bytes data = concat({body, hex("AB CD")});
                InputStream stream = stream_over(data);
                Failure result = FAILURE_UNDECODABLE;
                EXPECT_EQ(decode(layout.form_type, header, stream, result), pixels);
                EXPECT_EQ(result, FAILURE_NONE);
                if (layout.compression != COMPRESSION_VERTICAL_RUNS) {
                    EXPECT_EQ(stream.position, body.size());
                }
            }
        }
    }
}

// No palette index has more than 8 bits, and an image needs at least one.
TEST(DecodeBody, RefusesWithoutReading)
{
    for (const FormType form_type : {FORM_TYPE_PBM, FORM_TYPE_ILBM, FORM_TYPE_ACBM, static_cast<FormType>(3)}) {
        for (const std::uint8_t planes : std::initializer_list<std::uint8_t>{0, 9, 24, 32, 8}) {
            if (form_type != static_cast<FormType>(3) && planes == 8)
                continue;
            SCOPED_TRACE("form type " + std::to_string(form_type) + ", " + std::to_string(planes) + " planes");
            const Bytes body = repeat(64, 0x11);
            InputStream stream = stream_over(body);
            Failure result = FAILURE_NONE;
            decode(form_type, make_header(8, 2, 0, 0, planes), stream, result);
            EXPECT_EQ(result, FAILURE_UNDECODABLE);
            EXPECT_EQ(stream.position, 0u);
        }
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
        // Two planes of two rows: the ABIT ends inside plane 1's first row,
        // so its second row reads as 255, bit 1 set for every pixel.
        {"ACBM, cut inside the second plane", FORM_TYPE_ACBM, make_header(8, 2, 0, 0, 2), hex("F0 00 0F 00 CC"),
         hex("03 03 01 01 02 02 00 00 02 02 02 02 03 03 03 03")},
        {"ACBM, 3 planes, no data at all", FORM_TYPE_ACBM, make_header(5, 2, 0, 0, 3), {}, repeat(10, 0x07)},
    });
}

// The file's read failed after the bytes the stream holds: every row is
// still produced, the missing bytes as 255, and the error shows only when
// the rows reach past those bytes.
TEST(DecodeBody, ReadErrorIsReportedAfterAllRows)
{
    const struct {
        const char* name;
        FormType form_type;
        std::uint8_t compression;
    } layouts[] = {
        {"PBM plain", FORM_TYPE_PBM, 0},           {"PBM packed", FORM_TYPE_PBM, 1},
        {"ILBM plain", FORM_TYPE_ILBM, 0},         {"ILBM packed", FORM_TYPE_ILBM, 1},
        {"ILBM vertical runs", FORM_TYPE_ILBM, 2}, {"ACBM", FORM_TYPE_ACBM, 0},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const BitMapHeader header = make_header(6, 3, layout.compression, 0, 4);
        const Bytes pixels = noise(18, 3, 16);
        const Bytes body = stored(layout.form_type, header, pixels);
        const Bytes cut(body.begin(), body.end() - 2);

        InputStream whole = stream_over(body, true);
        Failure result = FAILURE_UNDECODABLE;
        EXPECT_EQ(decode(layout.form_type, header, whole, result), pixels);
        EXPECT_EQ(result, FAILURE_NONE) << "the body ends before the failed part";

        InputStream short_of_it = stream_over(cut, true);
        decode(layout.form_type, header, short_of_it, result);
        EXPECT_EQ(result, FAILURE_UNDECODABLE);

        InputStream nothing = stream_over(Bytes{}, true);
        decode(layout.form_type, header, nothing, result);
        EXPECT_EQ(result, FAILURE_UNDECODABLE);
    }
}

}  // namespace
