// Real files written by other programs (tests/samples, origins in SOURCES.md):
// each one's outcome, and for those centered a hash of the output's pixels
// and palette, checked once against independent readers (netpbm's ilbmtoppm,
// ffmpeg: SOURCES.md says which read which) before it was pinned.
#include <gtest/gtest.h>

#include "support.h"

using namespace iffsubs;

namespace fs = std::filesystem;

namespace {

std::uint64_t fnv1a64(const Bytes& bytes)
{
    std::uint64_t value = 0xcbf29ce484222325u;
    for (const std::uint8_t b : bytes)
        value = (value ^ b) * 0x100000001b3u;
    return value;
}

TEST(Samples, EachRealFileHasItsOutcome)
{
    const struct {
        const char* file;
        int status;
        std::string err;
        std::uint64_t hash;  // of the centered pixels, then the palette
    } cases[] = {
        {"zigimg_sample-pbm.iff", 0, "", 0x23896d0d51a16e15u},
        {"sr_GLENZ_PIC001.LBM", 0, "", 0x7c0fa9dd82686d00u},
        {"sr_ALKU_PIC001.LBM", 0, "", 0x3ea1313147a4c5b4u},
        {"sr_WATER_FONA.LBM", 0, "", 0x3f665d4cbc7621c8u},
        {"serenity_test-stencil.iff", 0, "", 0x487af8841fd6630du},
        {"sr_BEG_TMP.BBM", 0, "", 0x1050aa9dffd7c8e1u},
        {"sr_CREDITS_PIC01.LBM", 0, "", 0x2fa6706500b7df2cu},
        {"zigimg_sample-ehb.iff", 0, "", 0x7c651dbb1c6dbd1bu},
        {"zigimg_sample-ilbm-4bit-compressed-atari.iff", 0, "", 0xd961a2afeae4ec61u},
        {"zigimg_sample-8bit.acbm", 0, "", 0xeb2fffd9145a6dabu},
        {"zigimg_sample-ham.iff", 1, "Error decoding LBM.\n", 0},
        {"serenity_incorrect-cmap-size.iff", 1, "Invalid : Form, Palette, or Body.\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const RunResult result =
            run_program({(fs::path(SAMPLES_FOLDER) / c.file).string(), (dir / "out.lbm").string()});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        if (c.status != 0) {
            EXPECT_TRUE(dir.entries().empty());
            continue;
        }
        const Image out = load_back(dir / "out.lbm");
        EXPECT_EQ(out.header.Width, 640);
        EXPECT_EQ(fnv1a64(concat({out.pixels, out.palette})), c.hash);
    }
}

}  // namespace
