// Damaged inputs: every byte of a small valid file flipped, zeroed and set to
// 0xFF, and the file cut at every length, through the in-memory reader and
// writer. Each case must end in one of the program's defined outcomes, and
// one that is read must give a sound 640-wide output file. A few cases also
// go through the program itself, for the process-level outcomes.
#include <gtest/gtest.h>

#include <functional>

#include "driver.h"
#include "iffsubs/decode.h"
#include "iffsubs/reader.h"
#include "iffsubs/writer.h"
#include "support.h"

using namespace iffsubs;
using namespace lbm640;

namespace {

// The output is a PBM 640 pixels wide whose packed rows fill its BODY exactly
// and whose FORM size matches the file.
void expect_sound_output(std::span<const std::uint8_t> file, std::size_t height)
{
    ASSERT_GE(file.size(), PBM_BODY_DATA);
    const Bytes bytes(file.begin(), file.end());
    EXPECT_EQ(be32_at(bytes, FORM_SIZE_OFFSET) + CHUNK_HEADER_SIZE, file.size());
    InputStream stream = stream_over(file);
    FormType type = FORM_TYPE_ILBM;
    ASSERT_EQ(read_form_type(stream, type), FAILURE_NONE);
    EXPECT_EQ(type, FORM_TYPE_PBM);
    BitMapHeader header{};
    ASSERT_EQ(read_bmhd(header, stream), FAILURE_NONE);
    EXPECT_EQ(header.Width, OUTPUT_WIDTH);
    EXPECT_EQ(header.Height, height);
    ASSERT_EQ(find_body(stream), FAILURE_NONE);
    Bytes pixels(std::size_t{header.Width} * header.Height);
    EXPECT_EQ(decode_body(FORM_TYPE_PBM, header, pixels.data(), header.Height, stream), FAILURE_NONE);
    EXPECT_EQ(stream.position, PBM_BODY_DATA + be32_at(bytes, PBM_BODY_DATA - CHUNK_SIZE_FIELD));
}

// What the program does with the bytes, without the file system: one of
// its defined refusals, or a sound output as tall as the input's header says.
void expect_defined_outcome(const Bytes& input)
{
    const CenteredFile result = center_bytes(input, false);
    const FailureKind kind = result.failure.kind;
    if (kind != FAILURE_NONE) {
        EXPECT_TRUE(kind == FAILURE_INVALID || kind == FAILURE_UNDECODABLE || kind == FAILURE_TOO_WIDE) << kind;
        return;
    }
    InputStream stream = stream_over(input);
    BitMapHeader header{};
    ASSERT_EQ(read_bmhd(header, stream), FAILURE_NONE);
    expect_sound_output(result.file.view(), header.Height);
}

using Damage = std::function<Bytes(const Bytes&, std::size_t)>;

void sweep(const Bytes& valid)
{
    const Damage damages[] = {
        [](Bytes b, std::size_t i) {
            b[i] = static_cast<std::uint8_t>(~b[i]);
            return b;
        },
        [](Bytes b, std::size_t i) {
            b[i] = 0;
            return b;
        },
        [](Bytes b, std::size_t i) {
            b[i] = 0xFF;
            return b;
        },
        [](const Bytes& b, std::size_t i) { return Bytes(b.begin(), b.begin() + static_cast<long>(i)); },
    };
    const char* names[] = {"flipped", "zeroed", "set to FF", "cut"};
    for (std::size_t i = 0; i < valid.size(); ++i) {
        for (std::size_t d = 0; d < std::size(damages); ++d) {
            SCOPED_TRACE(std::string(names[d]) + " at " + std::to_string(i));
            expect_defined_outcome(damages[d](valid, i));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(DamagedInput, PbmAlwaysEndsInADefinedOutcome)
{
    sweep(lbm_file("PBM ", make_header(7, 3, 1), noise(21, 1, 4), palette_data(2)));
}

TEST(DamagedInput, IlbmAlwaysEndsInADefinedOutcome)
{
    sweep(lbm_file("ILBM", make_header(19, 2, 1), noise(38, 3, 4), palette_data(3)));
}

TEST(DamagedInput, MaskedIlbmAlwaysEndsInADefinedOutcome)
{
    sweep(lbm_file("ILBM", make_header(9, 2, 1, MASKING_HAS_MASK), noise(18, 2, 4), palette_data(2)));
}

// The same kinds of damage through the program: each outcome's stream,
// message and status, and nothing written when the input is refused.
TEST(DamagedInput, ThroughTheProgram)
{
    const Bytes valid = lbm_file("PBM ", make_header(7, 3, 1), noise(21, 1, 4), palette_data(2));
    // The file's first chunk is its BMHD.
    constexpr std::size_t BMHD_DATA = FORM_HEADER_SIZE + CHUNK_HEADER_SIZE;
    Bytes wide = valid;
    wide[BMHD_DATA + offsetof(BitMapHeader, Width)] = 0x7F;  // the high byte: 32519 wide
    Bytes nine_planes = valid;
    nine_planes[BMHD_DATA + offsetof(BitMapHeader, Planes)] = 9;
    const struct {
        const char* name;
        Bytes input;
        int status;
        std::string out, err;
    } cases[] = {
        {"cut inside BMHD", Bytes(valid.begin(), valid.begin() + 30), 1, "", "Invalid : Form, Palette, or Body.\n"},
        {"too wide", wide, 1, "in.lbm : Too wide to center, max = 640\n", ""},
        {"9 planes", nine_planes, 1, "", "Error decoding LBM.\n"},
        {"cut inside BODY", Bytes(valid.begin(), valid.end() - 3), 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "in.lbm", c.input);
        RunOptions options;
        options.cwd = dir.path();
        const RunResult result = run_program({"in.lbm", "out.lbm"}, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        if (c.status == 0)
            expect_sound_output(read_file(dir / "out.lbm"), 3);
        else
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
    }
}

}  // namespace
