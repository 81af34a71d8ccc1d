// Damaged inputs: every byte of a small valid file flipped, zeroed and set to
// 0xFF, and the file cut at every length. Each run must end in one of the
// program's defined outcomes, and a run that succeeds must write a sound
// 640-wide file.
#include <gtest/gtest.h>

#include <functional>

#include "driver.h"
#include "iffsubs.h"
#include "support.h"

namespace {

// The output is a PBM 640 pixels wide whose packed rows fill its BODY exactly
// and whose FORM size matches the file.
void expect_sound_output(const Bytes& file)
{
    ASSERT_GE(file.size(), 824u);
    EXPECT_EQ(be32_at(file, 4) + 8u, file.size());
    InputStream stream = stream_over(file);
    ASSERT_EQ(read_form_type(stream), FORM_TYPE_PBM);
    BitMapHeader header{};
    ASSERT_EQ(read_bmhd(header, stream), 0);
    EXPECT_EQ(header.Width, OUTPUT_WIDTH);
    ASSERT_EQ(find_body(stream), 0);
    Bytes pixels(std::size_t{header.Width} * header.Height);
    EXPECT_EQ(decode_body(FORM_TYPE_PBM, header, pixels.data(), header.Height, stream), 0);
    EXPECT_EQ(stream.position, PBM_BODY_DATA + be32_at(file, 820));
}

void expect_defined_outcome(const Bytes& input, const std::string& what)
{
    SCOPED_TRACE(what);
    TempDir dir;
    write_file(dir / "in.lbm", input);
    RunOptions options;
    options.cwd = dir.path();
    const RunResult result = run_program({"in.lbm", "out.lbm"}, options);
    if (result.status == 0) {
        EXPECT_EQ(result.out + result.err, "");
        expect_sound_output(read_file(dir / "out.lbm"));
        return;
    }
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const std::string message = result.out + "|" + result.err;
    EXPECT_TRUE(message == "in.lbm : Too wide to center, max = 640\n|" ||
                message == "|Invalid : Form, Palette, or Body.\n" || message == "|Error decoding LBM.\n")
        << message;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
}

void sweep(const Bytes& valid, const char* name)
{
    const std::function<std::uint8_t(std::uint8_t)> mutations[] = {
        [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); },
        [](std::uint8_t) { return std::uint8_t{0}; },
        [](std::uint8_t) { return std::uint8_t{0xFF}; },
    };
    for (std::size_t i = 0; i < valid.size(); ++i) {
        for (std::size_t m = 0; m < std::size(mutations); ++m) {
            Bytes damaged = valid;
            damaged[i] = mutations[m](damaged[i]);
            if (damaged != valid)
                expect_defined_outcome(damaged, std::string(name) + ": byte " + std::to_string(i) + " mutation " + std::to_string(m));
        }
        expect_defined_outcome(Bytes(valid.begin(), valid.begin() + static_cast<long>(i)),
                               std::string(name) + ": cut at " + std::to_string(i));
    }
}

TEST(DamagedInput, PbmAlwaysEndsInADefinedOutcome)
{
    const BitMapHeader header = make_header(7, 3, 1);
    sweep(lbm_file("PBM ", header, noise(21, 1, 4), palette_data(2)), "PBM");
}

TEST(DamagedInput, MaskedIlbmAlwaysEndsInADefinedOutcome)
{
    const BitMapHeader header = make_header(9, 2, 1, MASKING_HAS_MASK);
    sweep(lbm_file("ILBM", header, noise(18, 2, 4), palette_data(2)), "ILBM");
}

}  // namespace
