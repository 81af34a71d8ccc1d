// The PBM writer: the exact file layout, size patches and pad byte.
#include <gtest/gtest.h>

#include "iffsubs/writer.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

Bytes save(const BitMapHeader& header, const Bytes& pixels, const Bytes& palette)
{
    TempDir dir;
    const fs::path out = dir / "out.lbm";
    save_lbm(utf8(out).c_str(), pixels.data(), palette.data(), header);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.lbm"}) << "temporary file left behind";
    return read_file(out);
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length)
{
    return Bytes(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + length));
}

// Byte 824 is where the packed rows start when a CMAP is written.
constexpr std::size_t kBodyData = 824;

TEST(WritePbm, OneColourRowIsFiveRunsInAnEvenFile)
{
    const Bytes palette = palette_data(256);
    const Bytes file = save(make_header(640, 1), repeat(640, 0x2A), palette);
    ASSERT_EQ(file.size(), 834u);
    EXPECT_EQ(to_hex(slice(file, 0, 4)), to_hex(text_bytes("FORM")));
    EXPECT_EQ(be32_at(file, 4), 826u);
    EXPECT_EQ(to_hex(slice(file, 40, 8)), to_hex(concat({text_bytes("CMAP"), be32(768)})));
    EXPECT_EQ(slice(file, 48, 768), palette);
    EXPECT_EQ(to_hex(slice(file, 816, 4)), to_hex(text_bytes("BODY")));
    EXPECT_EQ(be32_at(file, 820), 10u);
    EXPECT_EQ(to_hex(slice(file, kBodyData, 10)), "81 2A 81 2A 81 2A 81 2A 81 2A");
}

TEST(WritePbm, OddBodyIsFollowedByOneZeroByte)
{
    // 640 bytes without repeats: five literal packets of 129 bytes, P = 645.
    Bytes row(640);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>(i);
    const Bytes file = save(make_header(640, 1), row, palette_data(256));
    ASSERT_EQ(file.size(), kBodyData + 645 + 1);
    EXPECT_EQ(be32_at(file, 820), 645u);
    EXPECT_EQ(be32_at(file, 4), file.size() - 8);
    EXPECT_EQ(file.back(), 0);
}

TEST(WritePbm, HeaderFieldsAreFixedButWidthAndHeight)
{
    const std::string want =
        to_hex(concat({text_bytes("FORM"), be32(0), text_bytes("PBM BMHD"),
                       hex("00 00 00 14 02 80 01 E0 00 00 00 00 08 00 01 00 00 00 01 01 02 80 01 E0")}));
    const BitMapHeader odd = header_with_every_field_set(640, 480);
    for (const BitMapHeader& header : {make_header(640, 480), odd}) {
        Bytes first = slice(save(header, repeat(640 * 480, 1), palette_data(256)), 0, 40);
        std::fill(first.begin() + 4, first.begin() + 8, 0);  // the FORM size is checked elsewhere
        EXPECT_EQ(to_hex(first), want);
    }
}

TEST(WritePbm, RowsArePaddedAndPackedOneByOne)
{
    const struct {
        const char* name;
        BitMapHeader header;
        Bytes pixels;
        Bytes body;
    } cases[] = {
        // An odd-width row is packed with 255 as its pad byte.
        {"width 3", make_header(3, 2), hex("01 02 03 05 05 05"), hex("03 01 02 03 FF FE 05 00 FF")},
        {"width 1", make_header(1, 1), hex("07"), hex("01 07 FF")},
        // Two bytes that pack into four: twice the width.
        {"width 2 growing to 4", make_header(2, 1), hex("09 00"), hex("00 09 00 00")},
        {"runs end at each row", make_header(4, 2), repeat(8, 6), hex("FD 06 FD 06")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = save(c.header, c.pixels, palette_data(256));
        const std::size_t padded = c.body.size() + (c.body.size() & 1u);
        ASSERT_EQ(file.size(), kBodyData + padded);
        EXPECT_EQ(to_hex(slice(file, kBodyData, c.body.size())), to_hex(c.body));
        EXPECT_EQ(be32_at(file, 820), c.body.size());
        EXPECT_EQ(be32_at(file, 4), file.size() - 8);
    }
}

TEST(BuildPbm, WithoutAPaletteTheBodyFollowsTheBmhd)
{
    PbmFile file;
    ASSERT_EQ(build_pbm(hex("05 05").data(), nullptr, make_header(2, 1), file), FAILURE_NONE);
    const Bytes bytes(file.view().begin(), file.view().end());
    EXPECT_EQ(to_hex(slice(bytes, 40, bytes.size() - 40)), to_hex(concat({text_bytes("BODY"), be32(2), hex("FF 05")})));
    EXPECT_EQ(be32_at(bytes, 4), 42u);
}

// The file is assembled whole in memory: what save_lbm writes is exactly
// what build_pbm made.
TEST(BuildPbm, IsWhatSaveLbmWrites)
{
    const BitMapHeader header = make_header(33, 7);
    const Bytes pixels = noise(33 * 7, 4, 3);
    PbmFile file;
    ASSERT_EQ(build_pbm(pixels.data(), palette_data(256).data(), header, file), FAILURE_NONE);
    EXPECT_EQ(Bytes(file.view().begin(), file.view().end()), save(header, pixels, palette_data(256)));
}

}  // namespace
