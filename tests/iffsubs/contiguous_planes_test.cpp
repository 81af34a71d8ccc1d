// Contiguous planes (ACBM): whole planes one after another, never packed,
// cut short or read past a failed read.
#include <gtest/gtest.h>

#include "iffsubs/contiguous_planes.h"
#include "support.h"

using namespace iffsubs;

namespace {

TEST(ContiguousPlanes, WholePlanesOneAfterAnother)
{
    for (const std::uint8_t planes : std::initializer_list<std::uint8_t>{1, 3, 5, 8}) {
        for (const std::uint8_t compression : std::initializer_list<std::uint8_t>{0, 1}) {
            SCOPED_TRACE(std::to_string(planes) + " planes, compression " + std::to_string(compression));
            const BitMapHeader header = make_header(21, 4, compression, 0, planes);
            const Bytes pixels = noise(21 * 4, planes, 1u << planes);
            Bytes data;
            for (unsigned k = 0; k < planes; ++k)
                data = concat({data, whole_plane(pixels, 21, 4, k)});
            InputStream stream = stream_over(data);
            Bytes got(pixels.size());
            EXPECT_EQ(decode_contiguous_planes(header, got.data(), 4, stream), FAILURE_NONE);
            EXPECT_EQ(got, pixels);
            EXPECT_EQ(stream.position, data.size());
        }
    }
}

// The bytes an ABIT lacks read as 255: here plane 1 ends after its first
// row, so the other rows have bit 1 set in every pixel.
TEST(ContiguousPlanes, BytesPastTheEndReadAs255)
{
    const BitMapHeader header = make_header(8, 3, 0, 0, 2);
    const Bytes data = hex("01 00 02 00 03 00 F0 00");
    for (const bool read_failed : {false, true}) {
        SCOPED_TRACE(read_failed ? "after a failed read" : "at the end of the file");
        InputStream stream = stream_over(data, read_failed);
        Bytes got(24);
        EXPECT_EQ(decode_contiguous_planes(header, got.data(), 3, stream),
                  read_failed ? FAILURE_UNDECODABLE : FAILURE_NONE);
        EXPECT_EQ(to_hex(got), "02 02 02 02 00 00 00 01 "
                               "02 02 02 02 02 02 03 02 "
                               "02 02 02 02 02 02 03 03");
    }
}

}  // namespace
