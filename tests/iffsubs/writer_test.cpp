// The PBM writer: the exact file layout, size patches and pad byte.
#include <gtest/gtest.h>

#include "iffsubs/writer.h"
#include "support.h"

using namespace iffsubs;

namespace fs = std::filesystem;

namespace {

// Writes through save_lbm into a fresh temporary folder, checks that only the named file is left
// there, and returns its bytes.
Bytes save(const BitMapHeader& header, const Bytes& pixels, const Bytes& palette)
{
    TempDir dir;
    const fs::path out = dir / "out.lbm";
    save_lbm(utf8(out).c_str(), pixels.data(), palette.data(), header);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.lbm"}) << "temporary file left behind";
    return read_file(out);
}

// Where the writer's chunks stand, from the format's sizes: the CMAP chunk
// right behind the BMHD's, the BODY chunk's header right before its rows.
constexpr std::size_t CMAP_AT = FORM_HEADER_SIZE + CHUNK_HEADER_SIZE + BMHD_SIZE;
// The BODY chunk's eight-byte header sits right before PBM_BODY_DATA, where the packed rows start;
// its size field follows the four-byte id.
constexpr std::size_t BODY_AT = PBM_BODY_DATA - CHUNK_HEADER_SIZE;
constexpr std::size_t BODY_SIZE_AT = BODY_AT + ID_SIZE;

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length)
{
    // offset + length must not pass bytes.size().
    return Bytes(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + length));
}

TEST(WritePbm, OneColourRowIsFiveRunsInAnEvenFile)
{
    const Bytes palette = palette_data(256);
    const Bytes file = save(make_header(640, 1), repeat(640, 0x2A), palette);
    // 640 equal bytes pack as five two-byte runs of 128 (81 2A), so the file is PBM_BODY_DATA + 10
    // = 834 bytes, with no pad, and the FORM size is 834 less its eight-byte header, 826.
    ASSERT_EQ(file.size(), 834u);
    EXPECT_EQ(to_hex(slice(file, 0, 4)), to_hex(text_bytes("FORM")));
    EXPECT_EQ(be32_at(file, FORM_SIZE_OFFSET), 826u);
    EXPECT_EQ(to_hex(slice(file, CMAP_AT, 8)), to_hex(concat({text_bytes("CMAP"), be32(768)})));
    EXPECT_EQ(slice(file, CMAP_AT + CHUNK_HEADER_SIZE, 768), palette);
    EXPECT_EQ(to_hex(slice(file, BODY_AT, 4)), to_hex(text_bytes("BODY")));
    EXPECT_EQ(be32_at(file, BODY_SIZE_AT), 10u);
    EXPECT_EQ(to_hex(slice(file, PBM_BODY_DATA, 10)), "81 2A 81 2A 81 2A 81 2A 81 2A");
}

TEST(WritePbm, OddBodyIsFollowedByOneZeroByte)
{
    // 640 bytes without repeats: five literal packets of 129 bytes, P = 645.
    Bytes row(640);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>(i);
    const Bytes file = save(make_header(640, 1), row, palette_data(256));
    // 645 is odd, so one zero pad byte follows; it counts in the file and FORM sizes but not in
    // the BODY size.
    ASSERT_EQ(file.size(), PBM_BODY_DATA + 645 + 1);
    EXPECT_EQ(be32_at(file, BODY_SIZE_AT), 645u);
    EXPECT_EQ(be32_at(file, FORM_SIZE_OFFSET), file.size() - CHUNK_HEADER_SIZE);
    EXPECT_EQ(file.back(), 0);
}

TEST(WritePbm, HeaderFieldsAreFixedButWidthAndHeight)
{
    const std::string want =
        to_hex(concat({text_bytes("FORM"), be32(0), text_bytes("PBM BMHD"),
                       hex("00 00 00 14 02 80 01 E0 00 00 00 00 08 00 01 00 00 00 01 01 02 80 01 E0")}));
    // A header with every field set must give the same bytes as make_header: only width (02 80)
    // and height (01 E0) come from it.
    const BitMapHeader odd = header_with_every_field_set(640, 480);
    for (const BitMapHeader& header : {make_header(640, 480), odd}) {
        Bytes first = slice(save(header, repeat(640 * 480, 1), palette_data(256)), 0, CMAP_AT);
        // The FORM size depends on the packed body, so it is zeroed before comparing.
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
        // The body's length rounded up to even: the width 3 case's 9 bytes take 10 in the file.
        const std::size_t padded = c.body.size() + (c.body.size() & 1u);
        // Nothing may follow the body and its pad byte.
        ASSERT_EQ(file.size(), PBM_BODY_DATA + padded);
        EXPECT_EQ(to_hex(slice(file, PBM_BODY_DATA, c.body.size())), to_hex(c.body));
        EXPECT_EQ(be32_at(file, BODY_SIZE_AT), c.body.size());
        EXPECT_EQ(be32_at(file, FORM_SIZE_OFFSET), file.size() - CHUNK_HEADER_SIZE);
    }
}

TEST(BuildPbm, WithoutAPaletteTheBodyFollowsTheBmhd)
{
    PbmFile file;
    // A null palette leaves out the CMAP chunk, so BODY stands at CMAP_AT. The two equal bytes
    // pack as one run, FF 05, and the FORM size is 40 + 8 + 2 = 50 bytes, less 8, so 42.
    ASSERT_EQ(build_pbm(hex("05 05").data(), nullptr, make_header(2, 1), file), FAILURE_NONE);
    const Bytes bytes(file.view().begin(), file.view().end());
    EXPECT_EQ(to_hex(slice(bytes, CMAP_AT, bytes.size() - CMAP_AT)),
              to_hex(concat({text_bytes("BODY"), be32(2), hex("FF 05")})));
    EXPECT_EQ(be32_at(bytes, FORM_SIZE_OFFSET), 42u);
}

// The file is assembled whole in memory: what save_lbm writes is exactly
// what build_pbm made.
TEST(BuildPbm, IsWhatSaveLbmWrites)
{
    // An odd width, so every row is padded before packing.
    const BitMapHeader header = make_header(33, 7);
    const Bytes pixels = noise(33 * 7, 4, 3);
    PbmFile file;
    ASSERT_EQ(build_pbm(pixels.data(), palette_data(256).data(), header, file), FAILURE_NONE);
    EXPECT_EQ(Bytes(file.view().begin(), file.view().end()), save(header, pixels, palette_data(256)));
}

}  // namespace
