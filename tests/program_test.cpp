// The program as a user runs it: command line and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "iffsubs.h"
#include "support.h"

namespace {

TEST(Usage, WrongArgumentCountPrintsUsageAndTouchesNoFile)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {}, {"in.lbm"}, {"in.lbm", "out.lbm", "extra.lbm"}};
    for (const auto& args : argument_lists) {
        SCOPED_TRACE(args.size());
        TempDir work;
        RunOptions options;
        options.cwd = work.path();
        options.argv0 = "centerme";
        const RunResult result = run_program(args, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out,
                  "use: centerme input.lbm output.lbm\n"
                  "This program centers the image horizontally and writes a new one.\n"
                  "The input and output can be the same file for in-place centering.\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(work.entries().empty());
    }
}

}  // namespace

// --- The whole run ---------------------------------------------------------------

namespace fs = std::filesystem;

namespace {

const Bytes kPalette = palette_data(256);

// Rows with their own edge colours and runs, so margins and packing both show.
Bytes picture(std::size_t width, std::size_t height, std::uint32_t seed)
{
    Bytes pixels = noise(width * height, seed, 6);
    for (std::size_t i = 0; i < pixels.size(); i += 7)
        pixels[i] = static_cast<std::uint8_t>(i / 3);
    return pixels;
}

RunResult run_in(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = {})
{
    options.cwd = dir.path();
    return run_program(args, options);
}

TEST(Run, CentersPbmAndIlbmInputs)
{
    for (const char* type : {"PBM ", "ILBM"}) {
        for (const std::uint16_t width : std::initializer_list<std::uint16_t>{1, 320, 639, 640}) {
            for (const std::uint8_t compression : std::initializer_list<std::uint8_t>{0, 1}) {
                SCOPED_TRACE(std::string(type) + " width " + std::to_string(width) + " compression " +
                             std::to_string(compression));
                const std::uint16_t height = 5;
                const BitMapHeader header = make_header(width, height, compression);
                const Bytes pixels = picture(width, height, width);
                TempDir dir;
                write_file(dir / "in.lbm", lbm_file(type, header, pixels, kPalette));
                const RunResult result = run_in(dir, {"in.lbm", "out.lbm"});
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(result.err, "");
                const Image out = load_back(dir / "out.lbm");
                EXPECT_EQ(out.header.Width, OUTPUT_WIDTH);
                EXPECT_EQ(out.header.Height, height);
                EXPECT_EQ(out.pixels, centered(pixels, width, height));
                EXPECT_EQ(out.palette, kPalette);
                EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.lbm", "out.lbm"}));
            }
        }
    }
}

TEST(Run, SameNameForInputAndOutputRewritesInPlace)
{
    const BitMapHeader header = make_header(100, 4, 1, MASKING_HAS_MASK);
    const Bytes pixels = picture(100, 4, 9);
    TempDir dir;
    write_file(dir / "pic.lbm", lbm_file("ILBM", header, pixels, kPalette));
    const RunResult result = run_in(dir, {"pic.lbm", "pic.lbm"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(load_back(dir / "pic.lbm").pixels, centered(pixels, 100, 4));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pic.lbm"});
}

// Each failure the program reports, with its stream, text and status; an
// existing output is left exactly as it was.
TEST(Run, FailuresReportAndLeaveTheOutputAlone)
{
    const Bytes wide = lbm_file("PBM ", make_header(641, 2), picture(641, 2, 1), kPalette);
    const Bytes wide_no_body = form("PBM ", {chunk("BMHD", bmhd_data(make_header(641, 2))), chunk("CMAP", kPalette)});
    const Bytes four_planes = lbm_file("PBM ", make_header(8, 2, 1, 0, 4), picture(8, 2, 1), kPalette);
    const struct {
        const char* name;
        const Bytes* input;  // null: no input file
        const char* output;
        int status;
        std::string out, err;
    } cases[] = {
        {"too wide", &wide, "out.lbm", 1, "in.lbm : Too wide to center, max = 640\n", ""},
        {"too wide and no BODY", &wide_no_body, "out.lbm", 1, "", "Invalid : Form, Palette, or Body.\n"},
        {"undecodable", &four_planes, "out.lbm", 1, "", "Error decoding LBM.\n"},
        {"missing input", nullptr, "out.lbm", 5, "", "in.lbm: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.input != nullptr)
            write_file(dir / "in.lbm", *c.input);
        const bool output_exists = c.status != 5;
        if (output_exists)
            write_file(dir / c.output, text_bytes("precious"));
        const RunResult result = run_in(dir, {"in.lbm", c.output});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        if (output_exists) {
            EXPECT_EQ(read_file(dir / c.output), text_bytes("precious"));
        }
        EXPECT_EQ(dir.entries().size(), std::size_t{c.input != nullptr} + std::size_t{output_exists});
    }
}

TEST(Run, OutputThatCannotBeCreatedIsTheSystemErrorLine)
{
    TempDir dir;
    const Bytes input = lbm_file("PBM ", make_header(10, 2), picture(10, 2, 3), kPalette);
    write_file(dir / "in.lbm", input);
    const RunResult result = run_in(dir, {"in.lbm", "missing/out.lbm"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "missing/out.lbm: No such file or directory\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
    EXPECT_EQ(read_file(dir / "in.lbm"), input);
}

// Replacing a file through a rename must not get round a file's write
// protection: a read-only output is refused like an output that cannot be opened.
TEST(Run, ReadOnlyOutputIsRefused)
{
    TempDir dir;
    write_file(dir / "in.lbm", lbm_file("PBM ", make_header(10, 2), picture(10, 2, 3), kPalette));
    write_file(dir / "out.lbm", text_bytes("read only"));
    ::chmod((dir / "out.lbm").c_str(), 0444);
    ::chmod(dir.path().c_str(), 0777);
    RunOptions options;
    if (::geteuid() == 0)
        options.user = 65534;  // root may write anything: run as an ordinary user
    const RunResult result = run_in(dir, {"in.lbm", "out.lbm"}, options);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.err, "out.lbm: Permission denied\n");
    EXPECT_EQ(read_file(dir / "out.lbm"), text_bytes("read only"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.lbm", "out.lbm"}));
}

// A pipe cannot be replaced, so it is written directly; its sizes cannot be
// patched in, which is a failed write.
TEST(Run, PipeOutputIsWrittenDirectly)
{
    TempDir dir;
    write_file(dir / "in.lbm", lbm_file("PBM ", make_header(10, 1), picture(10, 1, 3), kPalette));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const RunResult result = run_in(dir, {"in.lbm", "pipe"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "error writing : \n");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.lbm", "pipe"}));
}

std::size_t centered_size(const Bytes& input)
{
    TempDir dir;
    write_file(dir / "in.lbm", input);
    EXPECT_EQ(run_in(dir, {"in.lbm", "out.lbm"}).status, 0);
    return read_file(dir / "out.lbm").size();
}

// A file-size limit makes the writes fail part way: in the header, in the
// palette, among the rows, at the last byte. (The limit also holds for the
// captured standard output, so it is never below the message's length.)
TEST(Run, FailedWriteKeepsTheOldOutputAndLeavesNoTemporaryFile)
{
    const Bytes input = lbm_file("PBM ", make_header(600, 40), picture(600, 40, 7), kPalette);
    const auto last_byte = static_cast<long long>(centered_size(input)) - 1;
    for (const bool in_place : {false, true}) {
        for (const long long limit : {24LL, 500LL, 830LL, 2000LL, last_byte}) {
            SCOPED_TRACE(std::string(in_place ? "in place" : "separate output") + ", limit " + std::to_string(limit));
            TempDir dir;
            write_file(dir / "in.lbm", input);
            if (!in_place)
                write_file(dir / "out.lbm", text_bytes("precious"));
            RunOptions options;
            options.file_size_limit = limit;
            const std::string output = in_place ? "in.lbm" : "out.lbm";
            const RunResult result = run_in(dir, {"in.lbm", output}, options);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "error writing : \n");
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(read_file(dir / "in.lbm"), input);
            if (!in_place) {
                EXPECT_EQ(read_file(dir / "out.lbm"), text_bytes("precious"));
            }
            EXPECT_EQ(dir.entries().size(), in_place ? 1u : 2u);
        }
    }
}

}  // namespace
