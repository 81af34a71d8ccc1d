// The file format's records: byte order, the BMHD record's layout, and the
// row lengths.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "iffsubs/format.h"
#include "support.h"

using namespace iffsubs;

namespace {

// Each case reverses only the first count bytes in place: "01 02 03" with count 3 becomes "03 02
// 01" with its middle byte unmoved, while count 1 or 0 leaves the buffer as it was.
TEST(SwapBytes, ReversesInPlace)
{
    const struct {
        Bytes in;
        std::size_t count;
        Bytes out;
    } cases[] = {
        {hex("00 00 03 00"), 4, hex("00 03 00 00")},
        {hex("12 34"), 2, hex("34 12")},
        {hex("AB"), 1, hex("AB")},
        {hex("01 02 03"), 3, hex("03 02 01")},
        {hex("01 02 03 04"), 0, hex("01 02 03 04")},
    };
    for (const auto& c : cases) {
        Bytes buffer = c.in;
        swap_bytes(buffer.data(), c.count);
        // The input and count are streamed into the failure message, so a failing case names
        // itself.
        EXPECT_EQ(to_hex(buffer), to_hex(c.out)) << to_hex(c.in) << " count " << c.count;
    }
}

// A number read from a file in its byte order, and a host number written
// back, whatever the host's own order.
TEST(BigEndianField, MovesNumbersBetweenFileAndHostOrder)
{
    const Bytes file_order = hex("12 34 56 78");
    std::uint32_t four;
    // memcpy puts the file's bytes into the integer's storage unchanged, so the value seen before
    // the call depends on host order; big_endian_field must still turn it into 0x12345678.
    std::memcpy(&four, file_order.data(), sizeof four);
    big_endian_field(four);
    EXPECT_EQ(four, 0x12345678u);
    // The same call serves the other way: a host value 0xABCD must sit in memory as the bytes AB
    // CD afterwards.
    std::uint16_t two = 0xABCD;
    big_endian_field(two);
    Bytes stored(sizeof two);
    std::memcpy(stored.data(), &two, sizeof two);
    EXPECT_EQ(to_hex(stored), "AB CD");
}

TEST(BitMapHeader, FieldsSitAtTheirChunkOffsets)
{
    // Listed in declaration order, so the gaps between expected offsets give each field's size:
    // Planes at 8 and Masking at 9 are one byte each, TransparentColor at 12 and XAspect at 14
    // make it two bytes.
    const std::vector<std::size_t> offsets = {
        offsetof(BitMapHeader, Width),       offsetof(BitMapHeader, Height),  offsetof(BitMapHeader, Left),
        offsetof(BitMapHeader, Top),         offsetof(BitMapHeader, Planes),  offsetof(BitMapHeader, Masking),
        offsetof(BitMapHeader, Compression), offsetof(BitMapHeader, Pad),     offsetof(BitMapHeader, TransparentColor),
        offsetof(BitMapHeader, XAspect),     offsetof(BitMapHeader, YAspect), offsetof(BitMapHeader, PageWidth),
        offsetof(BitMapHeader, PageHeight)};
    // Any padding the compiler put between fields would shift a later offset and fail here.
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 2, 4, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18}));
}

// The PBM row rounds the width up to an even byte count (3 to 4, 17 to 18); the ILBM plane row
// rounds width bits up to whole 16-bit words (17 pixels to 2 words, 4 bytes; 100 pixels to 7
// words, 14 bytes).
TEST(RowLengths, FollowThePaddingRules)
{
    const struct {
        std::size_t width, pbm, ilbm;
    } cases[] = {{1, 2, 2}, {3, 4, 2}, {8, 8, 2}, {16, 16, 2}, {17, 18, 4}, {100, 100, 14}, {640, 640, 80}};
    for (const auto& c : cases) {
        EXPECT_EQ(pbm_row_bytes(c.width), c.pbm) << c.width;
        EXPECT_EQ(ilbm_plane_row_bytes(c.width), c.ilbm) << c.width;
    }
}

}  // namespace
