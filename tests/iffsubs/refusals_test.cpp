// Refusals in words: every step at which the reader refuses a file names
// what it found there.
#include <gtest/gtest.h>

#include "iffsubs/embedding.h"
#include "support.h"

using namespace iffsubs;

namespace {

// The same width limit goes to read_lbm and refusal_reason, so the 800-pixel case is over it while
// the 8-pixel pictures stay under it.
constexpr std::size_t LIMIT = 640;

// Widening Width to std::size_t before multiplying keeps width times height in a size_t, so the
// noise has one byte per pixel.
Bytes picture_file(std::string_view type, const BitMapHeader& header)
{
    return lbm_file(type, header, noise(std::size_t{header.Width} * header.Height, 3, 2), PALETTE);
}

// Builds an 8 by 2 ILBM whose header claims the given plane count, over a fixed 64-byte body of
// zeros, since these cases are refused on the count alone.
Bytes with_planes(unsigned planes)
{
    BitMapHeader header = make_header(8, 2);
    // The cast keeps only the low byte, which holds the counts passed here (0, 12, 24) unchanged.
    header.Planes = static_cast<std::uint8_t>(planes);
    return form("ILBM", {chunk("BMHD", bmhd_data(header)), chunk("CMAP", PALETTE), chunk("BODY", repeat(64, 0))});
}

// Each case first checks that read_lbm stops with the expected failure, so the file truly reaches
// that step, then that refusal_reason's text names what was found there.
TEST(RefusalReason, NamesWhatTheReaderStoppedAt)
{
    const BitMapHeader header = make_header(8, 2);
    const Bytes bmhd = chunk("BMHD", bmhd_data(header));
    const Bytes cmap = chunk("CMAP", PALETTE);
    const Bytes body = chunk("BODY", repeat(32, 0));
    const struct {
        const char* name;
        Bytes file;
        Failure failure;  // what read_lbm gives, so that each case reaches its step
        const char* says;
    } cases[] = {
        {"empty", {}, FAILURE_INVALID, "empty"},
        {"a PNG", concat({hex("89 50 4E 47 0D 0A 1A 0A"), repeat(20, 0)}), FAILURE_INVALID, "PNG"},
        {"a GIF", text_bytes("GIF89a and more"), FAILURE_INVALID, "GIF"},
        {"no FORM", text_bytes("RIFF....WAVE"), FAILURE_INVALID, "start with \"FORM\""},
        {"cut in the IFF header", text_bytes("FORM\0\0"), FAILURE_INVALID, "ends inside its IFF header"},
        {"an animation", form("ANIM", {}), FAILURE_INVALID, "\"ANIM\", an animation"},
        {"an unknown form", form("XY\x01Z", {}), FAILURE_INVALID, "\"XY?Z\""},
        {"no BMHD", form("PBM ", {cmap, body}), FAILURE_INVALID, "no bitmap header"},
        {"BMHD of 18 bytes", form("PBM ", {chunk("BMHD", repeat(18, 1)), cmap, body}), FAILURE_INVALID, "18 bytes"},
        {"cut in the BMHD", concat({text_bytes("FORM"), be32(40), text_bytes("PBM BMHD"), be32(20), repeat(6, 1)}),
         FAILURE_INVALID, "ends inside its bitmap header"},
        {"no width", form("PBM ", {chunk("BMHD", bmhd_data(make_header(0, 2))), cmap, body}), FAILURE_INVALID,
         "0 pixels wide"},
        {"no height", form("PBM ", {chunk("BMHD", bmhd_data(make_header(2, 0))), cmap, body}), FAILURE_INVALID,
         "0 pixels high"},
        {"no CMAP", form("PBM ", {bmhd, body}), FAILURE_INVALID, "no palette"},
        {"no CMAP, 24 planes",
         form("ILBM", {chunk("BMHD", bmhd_data([] {
                                 // A 24-plane header with no CMAP: the reader fails for the
                                 // missing palette, and the reason is expected to mention
                                 // true-colour, which explains why no palette is there.
                                 BitMapHeader deep = make_header(8, 2);
                                 deep.Planes = 24;
                                 return deep;
                             }())),
                       body}),
         FAILURE_INVALID, "true-colour"},
        {"cut in the CMAP", concat({form("PBM ", {bmhd}), text_bytes("CMAP"), be32(768), repeat(9, 1)}),
         FAILURE_INVALID, "ends inside its palette"},
        {"no BODY", form("PBM ", {bmhd, cmap}), FAILURE_INVALID, "no BODY"},
        {"ACBM without ABIT", form("ACBM", {bmhd, cmap, body}), FAILURE_INVALID, "no ABIT"},
        {"24 planes", with_planes(24), FAILURE_UNDECODABLE, "24 bit planes"},
        {"12 planes", with_planes(12), FAILURE_UNDECODABLE, "12 bit planes"},
        {"no planes", with_planes(0), FAILURE_UNDECODABLE, "no bit planes"},
        {"hold-and-modify", form("ILBM", {bmhd, chunk("CAMG", be32(0x800)), cmap, body}), FAILURE_UNDECODABLE,
         "hold-and-modify"},
        {"too wide", picture_file("PBM ", make_header(800, 1)), FAILURE_TOO_WIDE, "800 pixels wide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LbmImage image;
        // ASSERT ends the whole test at the first case whose failure differs, since its reason
        // would then describe another step.
        ASSERT_EQ(read_lbm(c.file, false, LIMIT, image), c.failure);
        const std::string reason = refusal_reason(c.file, c.failure, LIMIT);
        // Only a fragment is sought, so the wording around it may change without breaking the
        // test.
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        // Every reason is expected to be a sentence ending in a full stop.
        EXPECT_EQ(reason.back(), '.') << reason;
    }
}

TEST(RefusalReason, ThereIsNoneForAPictureThatReads)
{
    const Bytes file = picture_file("ILBM", make_header(8, 2));
    LbmImage image;
    ASSERT_EQ(read_lbm(file, false, LIMIT, image), FAILURE_NONE);
    // A file that reads gives an empty reason, not a sentence.
    EXPECT_EQ(refusal_reason(file, FAILURE_NONE, LIMIT), "");
}

// The reason is the one the reader acted on: a hold-and-modify picture of
// 24 planes is refused for its planes, one too wide for being
// hold-and-modify, which the reader finds before the width.
TEST(RefusalReason, GivesTheReasonTheReaderActedOn)
{
    const BitMapHeader header = make_header(8, 2);
    BitMapHeader deep = header;
    deep.Planes = 24;
    // Both 24 planes and the hold-and-modify bit: the plane count is what the reason must name.
    const Bytes deep_ham = form("ILBM", {chunk("BMHD", bmhd_data(deep)), chunk("CAMG", be32(0x800)),
                                         chunk("CMAP", PALETTE), chunk("BODY", repeat(32, 0))});
    EXPECT_NE(refusal_reason(deep_ham, FAILURE_UNDECODABLE, LIMIT).find("24 bit planes"), std::string::npos);
    // An 800-pixel picture with the hold-and-modify bit: read_lbm gives FAILURE_UNDECODABLE rather
    // than FAILURE_TOO_WIDE, because the mode is judged before the width, and the reason must
    // follow that order.
    const Bytes wide_ham = form("ILBM", {chunk("BMHD", bmhd_data(make_header(800, 1))), chunk("CAMG", be32(0x800)),
                                         chunk("CMAP", PALETTE), chunk("BODY", repeat(32, 0))});
    LbmImage image;
    ASSERT_EQ(read_lbm(wide_ham, false, LIMIT, image), FAILURE_UNDECODABLE);
    EXPECT_NE(refusal_reason(wide_ham, FAILURE_UNDECODABLE, LIMIT).find("hold-and-modify"), std::string::npos);
}

}  // namespace
