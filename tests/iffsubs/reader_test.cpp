// The reader: form types, chunk search, BMHD and CMAP, and load_lbm's exits.
#include <gtest/gtest.h>

#include <cstring>

#include "iffsubs/reader.h"
#include "support.h"
#include "text_matchers.h"

using namespace iffsubs;

namespace {

const BitMapHeader HEADER = make_header(5, 3, 1);
const Bytes PIXELS = noise(15, 5);

Bytes bmhd_chunk(const BitMapHeader& header = HEADER) { return chunk("BMHD", bmhd_data(header)); }
Bytes cmap_chunk(std::size_t entries = 4) { return chunk("CMAP", palette_data(entries)); }
Bytes body_chunk() { return chunk("BODY", pbm_body(HEADER, PIXELS)); }

TEST(ReadFormType, AcceptsOnlyPbmIlbmAndAcbm)
{
    const struct {
        const char* name;
        Bytes file;
        Failure failure;
        FormType type;  // when there is no failure
    } cases[] = {
        {"PBM", form("PBM ", {}), FAILURE_NONE, FORM_TYPE_PBM},
        {"ILBM", form("ILBM", {}), FAILURE_NONE, FORM_TYPE_ILBM},
        {"ACBM", form("ACBM", {}), FAILURE_NONE, FORM_TYPE_ACBM},
        {"PBM!", form("PBM!", {}), FAILURE_INVALID, {}},
        {"lower-case ilbm", form("ilbm", {}), FAILURE_INVALID, {}},
        {"another form type", form("ANIM", {}), FAILURE_INVALID, {}},
        {"shorter than 4 bytes", text_bytes("FOR"), FAILURE_INVALID, {}},
        {"empty file", {}, FAILURE_INVALID, {}},
        {"not a FORM", concat({text_bytes("RIFF"), be32(4), text_bytes("PBM ")}), FAILURE_INVALID, {}},
        {"form type cut short", concat({text_bytes("FORM"), be32(4), text_bytes("IL")}), FAILURE_INVALID, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream stream = stream_over(c.file);
        FormType type = static_cast<FormType>(-1);
        EXPECT_EQ(read_form_type(stream, type), c.failure);
        if (c.failure == FAILURE_NONE) {
            EXPECT_EQ(type, c.type);
        }
    }
}

// The FORM header with a chosen size, then the chunks as they stand.
Bytes form_declaring(std::uint32_t form_size, const Bytes& chunks)
{
    return concat({text_bytes("FORM"), be32(form_size), text_bytes("PBM "), chunks});
}

// A chunk found hands back its size, the stream at its first data byte.
TEST(FindChunk, FindsChunksWithinTheFormOnly)
{
    const Bytes anno = chunk("ANNO", hex("01 02 03 04 05"));  // odd: one pad byte
    const Bytes cmap = cmap_chunk(1);                         // 8 + 3 + pad = 12 bytes
    const auto after_anno = static_cast<std::uint32_t>(4 + anno.size());
    const struct {
        const char* name;
        Bytes file;
        Failure failure;
        std::uint64_t data_at;  // when found
        std::uint32_t size;
    } cases[] = {
        {"first chunk", form("PBM ", {cmap, anno}), FAILURE_NONE, 20, 3},
        {"behind an odd-sized chunk", form("PBM ", {anno, cmap}), FAILURE_NONE, 20 + 14, 3},
        {"behind a zero-sized chunk", form("PBM ", {chunk("ANNO", {}), cmap}), FAILURE_NONE, 20 + 8, 3},
        {"missing", form("PBM ", {anno}), FAILURE_INVALID, 0, 0},
        {"starting at the FORM's end is still seen", form_declaring(after_anno, concat({anno, cmap})), FAILURE_NONE,
         20 + 14, 3},
        {"wholly past FORM size + 12", form_declaring(after_anno - 4, concat({anno, cmap})), FAILURE_INVALID, 0, 0},
        {"FORM size beyond the file", form_declaring(0xFFFFFFFF, concat({anno, cmap})), FAILURE_NONE, 20 + 14, 3},
        {"file ends inside a chunk header", concat({form("PBM ", {anno}), text_bytes("CM")}), FAILURE_INVALID, 0, 0},
        // The size's missing bytes read as 255, as every byte past the end;
        // the stream stands at the end.
        {"file ends inside the size", concat({form("PBM ", {anno}), text_bytes("CMAP"), hex("00 00")}), FAILURE_NONE,
         20 + 12, 0x0000FFFF},
        {"not a FORM", concat({text_bytes("LIST"), be32(20), text_bytes("PBM "), cmap}), FAILURE_INVALID, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream stream = stream_over(c.file);
        std::uint32_t size = 0;
        EXPECT_EQ(find_chunk("CMAP", stream, size), c.failure);
        if (c.failure == FAILURE_NONE) {
            EXPECT_EQ(stream.position, c.data_at);
            EXPECT_EQ(size, c.size);
        }
    }
}

// A 32-bit scan offset wrapped by a huge size would land at or before the
// chunk it came from and never end. The search runs in a child under an
// alarm, so a scan that loops fails the test instead of hanging it.
TEST(FindChunkDeathTest, SizesThatWouldWrapTheOffsetEndTheSearch)
{
    for (const std::uint32_t junk_size : {0xFFFFFFF8u, 0xFFFFFFF9u, 0xFFFFFFECu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(junk_size);
        const Bytes file = form_declaring(0xFFFFFFFF, concat({chunk_declaring("ANNO", junk_size, {}), cmap_chunk(1)}));
        EXPECT_EXIT(
            {
                end_after(10);
                InputStream stream = stream_over(file);
                std::uint32_t size = 0;
                const bool found_form = find_chunk("FORM", stream, size) == FAILURE_NONE;
                const bool found_body = find_chunk("BODY", stream, size) == FAILURE_NONE;
                std::exit(found_form || found_body ? 3 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(ReadBmhd, ConvertsEveryFieldFromBigEndian)
{
    const BitMapHeader want = header_with_every_field_set(0x1234, 0x0201);
    const Bytes file = form("PBM ", {chunk("ANNO", {}), bmhd_chunk(want)});
    InputStream stream = stream_over(file);
    BitMapHeader got{};
    ASSERT_EQ(read_bmhd(got, stream), FAILURE_NONE);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
}

TEST(ReadBmhd, RefusesWhatCannotBeAHeader)
{
    const Bytes data = bmhd_data(HEADER);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"no BMHD", form("PBM ", {cmap_chunk()})},
        {"size 22", form("PBM ", {chunk("BMHD", concat({data, hex("00 00")}))})},
        {"size 18", form("PBM ", {chunk("BMHD", Bytes(data.begin(), data.end() - 2))})},
        {"file ends inside the data",
         concat({form("PBM ", {}), chunk_declaring("BMHD", 20, Bytes(data.begin(), data.begin() + 10))})},
        {"width 0", form("PBM ", {bmhd_chunk(make_header(0, 3))})},
        {"height 0", form("PBM ", {bmhd_chunk(make_header(3, 0))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream stream = stream_over(c.file);
        BitMapHeader header{};
        EXPECT_EQ(read_bmhd(header, stream), FAILURE_INVALID);
    }
}

TEST(ReadCmap, ReadsWhatTheChunkHoldsUpTo256Entries)
{
    const struct {
        const char* name;
        Bytes data;
        std::size_t entries;
    } cases[] = {
        {"size 0", {}, 0},
        {"16 entries", palette_data(16), 16},
        {"size 50: 16 entries and 2 stray bytes", concat({palette_data(16), hex("EE EE")}), 16},
        {"256 entries", palette_data(256), 256},
        {"300 entries", palette_data(300), 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = form("PBM ", {chunk("CMAP", c.data), bmhd_chunk()});
        InputStream stream = stream_over(file);
        Bytes palette(PALETTE_SIZE, 0);
        ASSERT_EQ(read_cmap(stream, palette.data(), PALETTE_ENTRIES), FAILURE_NONE);
        Bytes want(c.data.begin(), c.data.begin() + static_cast<long>(3 * c.entries));
        want.resize(PALETTE_SIZE, 0);
        EXPECT_EQ(palette, want);
    }
}

TEST(ReadCmap, RefusesAChunkThatPromisesMoreThanTheFileHolds)
{
    const Bytes file = concat({form("PBM ", {}), chunk_declaring("CMAP", 768, palette_data(100))});
    InputStream stream = stream_over(file);
    Bytes palette(PALETTE_SIZE, 0);
    EXPECT_EQ(read_cmap(stream, palette.data(), PALETTE_ENTRIES), FAILURE_INVALID);
}

// --- load_lbm ------------------------------------------------------------------

struct Loaded {
    ChunkyImage pixels;
    Palette palette;
    BitMapHeader header{};
};

Loaded load(const std::filesystem::path& path)
{
    Loaded loaded;
    load_lbm(utf8(path).c_str(), &loaded.pixels, &loaded.palette, &loaded.header);
    return loaded;
}

TEST(LoadLbm, ChunkOrderDoesNotMatter)
{
    const Bytes anno = chunk("ANNO", hex("41 42 43"));
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"BMHD CMAP BODY", form("PBM ", {bmhd_chunk(), cmap_chunk(), body_chunk()})},
        {"odd chunk, BODY CMAP BMHD", form("PBM ", {anno, body_chunk(), cmap_chunk(), bmhd_chunk()})},
        {"bytes after the FORM", concat({form("PBM ", {bmhd_chunk(), cmap_chunk(), body_chunk()}), hex("00 01 02")})},
    };
    Bytes want_palette = palette_data(4);
    want_palette.resize(PALETTE_SIZE, 0);  // entries the CMAP lacks are 0
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "in.lbm", c.file);
        const Loaded loaded = load(dir / "in.lbm");
        EXPECT_EQ(std::memcmp(&loaded.header, &HEADER, sizeof HEADER), 0);
        EXPECT_EQ(Bytes(loaded.pixels.get(), loaded.pixels.get() + PIXELS.size()), PIXELS);
        EXPECT_EQ(Bytes(loaded.palette.get(), loaded.palette.get() + PALETTE_SIZE), want_palette);
    }
}

TEST(LoadLbm, ReadsIlbmWithAMaskPlane)
{
    const BitMapHeader header = make_header(13, 4, 1, MASKING_HAS_MASK);
    const Bytes pixels = noise(13 * 4, 13);
    TempDir dir;
    write_file(dir / "in.lbm", lbm_file("ILBM", header, pixels, palette_data(256)));
    const Loaded loaded = load(dir / "in.lbm");
    EXPECT_EQ(Bytes(loaded.pixels.get(), loaded.pixels.get() + pixels.size()), pixels);
    EXPECT_EQ(Bytes(loaded.palette.get(), loaded.palette.get() + PALETTE_SIZE), palette_data(256));
}

// --- read_lbm: the outcome of every kind of file -------------------------------

struct ReadCase {
    const char* name;
    Bytes file;
    Failure failure;
    bool read_failed = false;
    std::size_t max_width = ANY_WIDTH;
};

// `from_header`: every refusal comes before the image is allocated.
void expect_outcomes(const std::vector<ReadCase>& cases, bool from_header = true)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LbmImage image;
        EXPECT_EQ(read_lbm(c.file, c.read_failed, c.max_width, image), c.failure);
        if (from_header) {
            EXPECT_EQ(image.pixels != nullptr, c.failure == FAILURE_NONE) << "image allocated for a refused file";
        }
    }
}

TEST(ReadLbm, BadFilesGiveTheirFailure)
{
    const Bytes data = bmhd_data(HEADER);
    expect_outcomes({
        {"not a FORM", concat({text_bytes("RIFF"), be32(4), text_bytes("PBM ")}), FAILURE_INVALID},
        {"another form type", form("RGB8", {bmhd_chunk(), cmap_chunk(), body_chunk()}), FAILURE_INVALID},
        {"ACBM with a BODY and no ABIT", form("ACBM", {bmhd_chunk(), cmap_chunk(), body_chunk()}), FAILURE_INVALID},
        {"fewer than 4 bytes", text_bytes("FO"), FAILURE_INVALID},
        {"form type cut short", concat({text_bytes("FORM"), be32(4), text_bytes("PB")}), FAILURE_INVALID},
        {"no BMHD", form("PBM ", {cmap_chunk(), body_chunk()}), FAILURE_INVALID},
        {"BMHD cut short",
         concat({form("PBM ", {}), chunk_declaring("BMHD", 20, Bytes(data.begin(), data.begin() + 6))}),
         FAILURE_INVALID},
        {"BMHD of 22 bytes", form("PBM ", {chunk("BMHD", concat({data, hex("00 00")})), cmap_chunk(), body_chunk()}),
         FAILURE_INVALID},
        {"width 0", form("PBM ", {bmhd_chunk(make_header(0, 3)), cmap_chunk(), body_chunk()}), FAILURE_INVALID},
        {"height 0", form("PBM ", {bmhd_chunk(make_header(5, 0)), cmap_chunk(), body_chunk()}), FAILURE_INVALID},
        {"no CMAP", form("PBM ", {bmhd_chunk(), body_chunk()}), FAILURE_INVALID},
        {"CMAP promising more than the file holds",
         concat({form("PBM ", {bmhd_chunk(), body_chunk()}), chunk_declaring("CMAP", 768, palette_data(100))}),
         FAILURE_INVALID},
        {"no BODY", form("PBM ", {bmhd_chunk(), cmap_chunk()}), FAILURE_INVALID},
    });
}

// A palette index has 1 to 8 bits, in every form: no planes, and deep or
// true-colour pictures (12, 24, 32 planes), are refused from the header.
TEST(ReadLbm, PlaneCountsOutsideOneToEightAreRefused)
{
    for (const char* type : {"PBM ", "ILBM", "ACBM"}) {
        for (const std::uint8_t planes : std::initializer_list<std::uint8_t>{0, 9, 12, 24, 32, 1, 8}) {
            SCOPED_TRACE(std::string(type) + ", " + std::to_string(planes) + " planes");
            const BitMapHeader header = make_header(5, 3, 1, 0, planes);
            LbmImage image;
            const Failure want = planes >= 1 && planes <= 8 ? FAILURE_NONE : FAILURE_UNDECODABLE;
            EXPECT_EQ(
                read_lbm(lbm_file(type, header, noise(15, planes, planes > 8 ? 256 : 1u << planes), palette_data(4)),
                         false, ANY_WIDTH, image),
                want);
        }
    }
}

// Planes and width are judged from the header, once the header chunks are
// known to be sound, and before the body is decoded: a wrong plane count
// first, then the width.
TEST(ReadLbm, RefusesFromTheHeaderBeforeDecoding)
{
    const Bytes huge_bmhd = bmhd_data(make_header(65535, 65535));
    const Bytes huge_9_planes = bmhd_data(make_header(65535, 65535, 1, 0, 9));
    const Bytes huge_4_planes = bmhd_data(make_header(65535, 65535, 1, 0, 4));
    const Bytes cut_body = chunk_declaring("BODY", 5000, hex("01 02"));
    expect_outcomes({
        {"wider than the limit", form("PBM ", {bmhd_chunk(), cmap_chunk(), body_chunk()}), FAILURE_TOO_WIDE, false, 4},
        {"exactly the limit", form("PBM ", {bmhd_chunk(), cmap_chunk(), body_chunk()}), FAILURE_NONE, false, 5},
        {"too wide, body cut short", concat({form("ILBM", {chunk("BMHD", huge_bmhd), cmap_chunk()}), cut_body}),
         FAILURE_TOO_WIDE, false, 640},
        {"too wide, no BODY", form("ILBM", {chunk("BMHD", huge_bmhd), cmap_chunk()}), FAILURE_INVALID, false, 640},
        {"too wide and 9 planes", concat({form("PBM ", {chunk("BMHD", huge_9_planes), cmap_chunk()}), cut_body}),
         FAILURE_UNDECODABLE, false, 640},
        {"too wide with 4 planes", concat({form("ILBM", {chunk("BMHD", huge_4_planes), cmap_chunk()}), cut_body}),
         FAILURE_TOO_WIDE, false, 640},
        {"too wide, an ACBM",
         concat(
             {form("ACBM", {chunk("BMHD", huge_4_planes), cmap_chunk()}), chunk_declaring("ABIT", 5000, hex("01 02"))}),
         FAILURE_TOO_WIDE, false, 640},
        {"too wide, read failed in the body",
         concat({form("PBM ", {chunk("BMHD", huge_bmhd), cmap_chunk()}), cut_body}), FAILURE_TOO_WIDE, true, 640},
    });
}

// A read that failed part way: "Invalid" when the header chunks are not all
// there, "Error decoding" when the body reaches the failed part, and nothing
// when the image was whole before it.
TEST(ReadLbm, ReadErrorsKeepTheirOutcome)
{
    const Bytes file = form("PBM ", {bmhd_chunk(), cmap_chunk(), body_chunk()});
    const Bytes body_cut(file.begin(), file.end() - 1);
    const Bytes header_cut(file.begin(), file.begin() + 30);
    // The search for a CAMG chunk reads to the end of an ILBM without one.
    const Bytes ilbm = form("ILBM", {bmhd_chunk(), cmap_chunk(), chunk("BODY", ilbm_body(HEADER, PIXELS))});
    expect_outcomes(
        {
            {"failed inside the header chunks", header_cut, FAILURE_INVALID, true},
            {"failed inside the body", body_cut, FAILURE_UNDECODABLE, true},
            {"failed after the whole file", file, FAILURE_NONE, true},
            {"ILBM without CAMG, failed after the whole file", ilbm, FAILURE_NONE, true},
            {"body cut short without a read error", body_cut, FAILURE_NONE, false},
        },
        false);
}

TEST(ReadLbm, AcceptedFileGivesItsImage)
{
    const Bytes file = form("PBM ", {bmhd_chunk(), cmap_chunk(300), body_chunk()});
    LbmImage image;
    ASSERT_EQ(read_lbm(file, false, ANY_WIDTH, image), FAILURE_NONE);
    EXPECT_EQ(std::memcmp(&image.header, &HEADER, sizeof HEADER), 0);
    EXPECT_EQ(Bytes(image.pixels.get(), image.pixels.get() + PIXELS.size()), PIXELS);
    EXPECT_EQ(Bytes(image.palette.get(), image.palette.get() + PALETTE_SIZE), palette_data(256));
}

// A CAMG display mode with the hold-and-modify bit makes an ILBM's or an
// ACBM's pixels something else than palette indices: refused like a wrong
// plane count, before the width. Other modes, CAMGs whose mode is short or
// cut by the end of the file, and PBM files are read.
TEST(ReadLbm, HoldAndModifyIsRefused)
{
    const Bytes ilbm_body = chunk("BODY", ::ilbm_body(HEADER, PIXELS));
    const auto ilbm_with_camg = [&](const Bytes& camg, bool camg_last = false) {
        return camg_last ? form("ILBM", {bmhd_chunk(), cmap_chunk(), ilbm_body, chunk("CAMG", camg)})
                         : form("ILBM", {bmhd_chunk(), chunk("CAMG", camg), cmap_chunk(), ilbm_body});
    };
    const Bytes acbm_ham = form(
        "ACBM", {bmhd_chunk(), chunk("CAMG", be32(0x800)), cmap_chunk(), chunk("ABIT", acbm_body(HEADER, PIXELS))});
    // The mode's last two bytes are past the end of the file.
    const Bytes cut_mode =
        concat({form("ILBM", {bmhd_chunk(), cmap_chunk(), ilbm_body}), text_bytes("CAMG"), be32(4), hex("00 00")});
    expect_outcomes({
        {"HAM", ilbm_with_camg(be32(0x800)), FAILURE_UNDECODABLE},
        {"HAM and hires, CAMG after BODY", ilbm_with_camg(be32(0x8800), true), FAILURE_UNDECODABLE},
        {"HAM too wide", ilbm_with_camg(be32(0x800)), FAILURE_UNDECODABLE, false, 4},
        {"HAM in an ACBM", acbm_ham, FAILURE_UNDECODABLE},
        {"extra-half-brite", ilbm_with_camg(be32(0x80)), FAILURE_NONE},
        {"hires and interlace", ilbm_with_camg(be32(0x8004)), FAILURE_NONE},
        {"CAMG of 2 bytes", ilbm_with_camg(hex("08 00")), FAILURE_NONE},
        // Its pad byte behind it would make the mode 0x800 if read as four.
        {"CAMG of 3 bytes", ilbm_with_camg(hex("00 00 08")), FAILURE_NONE},
        // Read as far as it goes, with 255 for the missing bytes, the mode
        // would have the bit.
        {"CAMG cut by the end of the file", cut_mode, FAILURE_NONE},
        {"PBM with a HAM CAMG", form("PBM ", {bmhd_chunk(), chunk("CAMG", be32(0x800)), cmap_chunk(), body_chunk()}),
         FAILURE_NONE},
    });
}

// Extra Half-Brite: an ILBM or ACBM of exactly 6 planes whose mode has bit
// 0x80 shows palette entries 32 to 63 as entries 0 to 31 at half
// brightness, whatever its CMAP holds there; every other entry is the
// CMAP's. The bit means nothing with another plane count, or in a PBM.
TEST(ReadLbm, ExtraHalfBriteMakesTheUpperHalfOfItsPalette)
{
    const Bytes stored = palette_data(64);
    Bytes upper_halves = palette_data(256);  // a CMAP of 256 entries
    for (std::size_t i = 0; i < 96; ++i)
        upper_halves[96 + i] = static_cast<std::uint8_t>(upper_halves[i] / 2);
    const auto with_halves = [](Bytes palette) {
        palette.resize(PALETTE_SIZE, 0);
        for (std::size_t i = 0; i < 96; ++i)
            palette[96 + i] = static_cast<std::uint8_t>(palette[i] / 2);
        return palette;
    };
    const auto padded = [](Bytes palette) {
        palette.resize(PALETTE_SIZE, 0);
        return palette;
    };
    const auto picture_of = [](const char* type, std::uint8_t planes, const Bytes& cmap, const Bytes& camg,
                               bool camg_last = false) {
        const BitMapHeader header = make_header(7, 2, 1, 0, planes);
        const Bytes pixels = noise(14, planes, 1u << planes);
        const Bytes body = std::string(type) == "ACBM"   ? chunk("ABIT", acbm_body(header, pixels))
                           : std::string(type) == "PBM " ? chunk("BODY", pbm_body(header, pixels))
                                                         : chunk("BODY", ilbm_body(header, pixels));
        const Bytes header_chunks = concat({chunk("BMHD", bmhd_data(header)), chunk("CMAP", cmap)});
        return camg_last ? form(type, {header_chunks, body, chunk("CAMG", camg)})
                         : form(type, {header_chunks, chunk("CAMG", camg), body});
    };
    const struct {
        const char* name;
        Bytes file;
        Bytes palette;
    } cases[] = {
        {"32 entries", picture_of("ILBM", 6, palette_data(32), be32(0x80)), with_halves(palette_data(32))},
        {"64 entries whose upper half is other colours", picture_of("ILBM", 6, stored, be32(0x80)),
         with_halves(stored)},
        {"256 entries: only 32 to 63 are made", picture_of("ILBM", 6, palette_data(256), be32(0x80)), upper_halves},
        {"a short CMAP: the entries it lacks are black, and so are their halves",
         picture_of("ILBM", 6, palette_data(20), be32(0x80)), with_halves(palette_data(20))},
        {"CAMG after the BODY", picture_of("ILBM", 6, stored, be32(0x80), true), with_halves(stored)},
        {"with other mode bits", picture_of("ILBM", 6, stored, be32(0x21080)), with_halves(stored)},
        {"an ACBM", picture_of("ACBM", 6, stored, be32(0x80)), with_halves(stored)},
        {"5 planes: the bit means nothing", picture_of("ILBM", 5, stored, be32(0x80)), padded(stored)},
        {"8 planes: the bit means nothing", picture_of("ILBM", 8, stored, be32(0x80)), padded(stored)},
        {"a PBM: the bit means nothing", picture_of("PBM ", 6, stored, be32(0x80)), padded(stored)},
        {"a CAMG of 2 bytes is none", picture_of("ILBM", 6, stored, hex("00 80")), padded(stored)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LbmImage image;
        ASSERT_EQ(read_lbm(c.file, false, ANY_WIDTH, image), FAILURE_NONE);
        EXPECT_EQ(Bytes(image.palette.get(), image.palette.get() + PALETTE_SIZE), c.palette);
    }
    LbmImage refused;
    EXPECT_EQ(read_lbm(picture_of("ILBM", 6, stored, be32(0x880)), false, ANY_WIDTH, refused), FAILURE_UNDECODABLE)
        << "hold-and-modify with the half-brite bit";
}

// --- load_lbm's own reports ------------------------------------------------------

// Names the same in a death test's child, which on some hosts runs the test
// again from its start: a folder that is not there, and the current one.
TEST(LoadLbmDeathTest, UnreadableInputIsTheSystemErrorLineWithStatus5)
{
    const std::string missing = "no-such-folder-lbm640/missing.lbm";
    EXPECT_EXIT(load(missing), ::testing::ExitedWithCode(5), is_text(missing + ": No such file or directory\n"));
    EXPECT_EXIT(load(""), ::testing::ExitedWithCode(5), is_text("No such file or directory\n"));
    EXPECT_EXIT(load("."), ::testing::ExitedWithCode(5), is_text(".: Is a directory\n"));
}

TEST(LoadLbmDeathTest, FailuresEndWithTheirMessageAndStatus)
{
    const struct {
        const char* name;
        Bytes file;
        std::size_t max_width;
        int status;
        std::string err;  // a death test sees standard error only
    } cases[] = {
        {"invalid", form("PBM ", {bmhd_chunk(), body_chunk()}), ANY_WIDTH, 1, "Invalid : Form, Palette, or Body.\n"},
        {"undecodable", form("PBM ", {bmhd_chunk(make_header(5, 3, 1, 0, 9)), cmap_chunk(), body_chunk()}), ANY_WIDTH,
         1, "Error decoding LBM.\n"},
        {"too wide: nothing on standard error", form("PBM ", {bmhd_chunk(), cmap_chunk(), body_chunk()}), 4, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "in.lbm", c.file);
        EXPECT_EXIT(
            {
                Loaded loaded;
                load_lbm(utf8(dir / "in.lbm").c_str(), &loaded.pixels, &loaded.palette, &loaded.header, c.max_width);
            },
            ::testing::ExitedWithCode(c.status), is_text(c.err));
    }
}

}  // namespace
