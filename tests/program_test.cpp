// The program as a user runs it, on every host: the command line, the whole
// run, the failures and their statuses, what it writes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "driver.h"
#include "iffsubs/format.h"
#include "iffsubs/writer.h"
#include "support.h"

using namespace iffsubs;
using namespace lbm640;

namespace fs = std::filesystem;

namespace {

TEST(Usage, WrongArgumentCountPrintsUsageAndTouchesNoFile)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {}, {"in.lbm"}, {"--help"}, {"in.lbm", "out.lbm", "extra.lbm"}};
    for (const auto& args : argument_lists) {
        SCOPED_TRACE(args.empty() ? "no arguments"
                                  : args.front() + " and " + std::to_string(args.size() - 1) + " more");
        TempDir work;
        RunOptions options;
        options.cwd = work.path();
        options.argv0 = "centerme";
        const RunResult result = run_program(args, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "use: centerme input.lbm output.lbm\n"
                              "This program centers the image horizontally and writes a new one.\n"
                              "The input and output can be the same file for in-place centering.\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(work.entries().empty());
    }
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
                write_file(dir / "in.lbm", lbm_file(type, header, pixels, PALETTE));
                const RunResult result = run_in(dir, {"in.lbm", "out.lbm"});
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(result.err, "");
                const Image out = load_back(dir / "out.lbm");
                EXPECT_EQ(out.header.Width, OUTPUT_WIDTH);
                EXPECT_EQ(out.header.Height, height);
                EXPECT_EQ(out.pixels, widened(pixels, width, height));
                EXPECT_EQ(out.palette, PALETTE);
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
    write_file(dir / "pic.lbm", lbm_file("ILBM", header, pixels, PALETTE));
    const RunResult result = run_in(dir, {"pic.lbm", "pic.lbm"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(load_back(dir / "pic.lbm").pixels, widened(pixels, 100, 4));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pic.lbm"});
}

// Each failure the program reports, with its stream, text and status; an
// existing output is left exactly as it was.
TEST(Run, FailuresReportAndLeaveTheOutputAlone)
{
    const Bytes wide = lbm_file("PBM ", make_header(641, 2), picture(641, 2, 1), PALETTE);
    const Bytes wide_no_body = form("PBM ", {chunk("BMHD", bmhd_data(make_header(641, 2))), chunk("CMAP", PALETTE)});
    const Bytes nine_planes = lbm_file("PBM ", make_header(8, 2, 1, 0, 9), picture(8, 2, 1), PALETTE);
    const BitMapHeader unpacked = make_header(6, 2, 0);
    const Bytes hold_and_modify =
        form("ILBM", {chunk("BMHD", bmhd_data(unpacked)), chunk("CAMG", be32(0x800)), chunk("CMAP", PALETTE),
                      chunk("BODY", ilbm_body(unpacked, repeat(12, 3)))});
    // A size that wraps a 32-bit sum: a scan that does not stop would hang,
    // one that wraps would skip to the real chunks and accept the file.
    const auto junk_first = [&](std::uint32_t declared_size) {
        return form("PBM ", {chunk_declaring("JUNK", declared_size, {}), chunk("BMHD", bmhd_data(make_header(4, 2))),
                             chunk("CMAP", PALETTE), chunk("BODY", repeat(8, 3))});
    };
    const Bytes junk_fffffff8 = junk_first(0xFFFFFFF8), junk_ffffffff = junk_first(0xFFFFFFFF);
    const struct {
        const char* name;
        const Bytes* input;  // null: no input file
        const char* output;
        int status;
        std::string out, err;
    } cases[] = {
        {"too wide", &wide, "out.lbm", 1, "in.lbm : Too wide to center, max = 640\n", ""},
        {"junk chunk of size FFFFFFF8 first", &junk_fffffff8, "out.lbm", 1, "", "Invalid : Form, Palette, or Body.\n"},
        {"junk chunk of size FFFFFFFF first", &junk_ffffffff, "out.lbm", 1, "", "Invalid : Form, Palette, or Body.\n"},
        {"junk chunk of size FFFFFFFF, in place", &junk_ffffffff, "in.lbm", 1, "",
         "Invalid : Form, Palette, or Body.\n"},
        {"too wide and no BODY", &wide_no_body, "out.lbm", 1, "", "Invalid : Form, Palette, or Body.\n"},
        {"undecodable", &nine_planes, "out.lbm", 1, "", "Error decoding LBM.\n"},
        {"hold and modify", &hold_and_modify, "out.lbm", 1, "", "Error decoding LBM.\n"},
        {"missing input", nullptr, "out.lbm", 5, "", "in.lbm: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.input != nullptr)
            write_file(dir / "in.lbm", *c.input);
        const bool in_place = std::string(c.output) == "in.lbm";
        const bool output_exists = c.status != 5 && !in_place;
        if (output_exists)
            write_file(dir / c.output, text_bytes("precious"));
        RunOptions options;
        options.alarm_seconds = 10;  // every refusal comes at once
        const RunResult result = run_in(dir, {"in.lbm", c.output}, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        if (output_exists) {
            EXPECT_EQ(read_file(dir / c.output), text_bytes("precious"));
        }
        if (in_place) {
            EXPECT_EQ(read_file(dir / "in.lbm"), *c.input);
        }
        EXPECT_EQ(dir.entries().size(), std::size_t{c.input != nullptr} + std::size_t{output_exists});
    }
}

TEST(Run, OutputThatCannotBeCreatedIsTheSystemErrorLine)
{
    TempDir dir;
    const Bytes input = lbm_file("PBM ", make_header(10, 2), picture(10, 2, 3), PALETTE);
    write_file(dir / "in.lbm", input);
    const RunResult result = run_in(dir, {"in.lbm", "missing/out.lbm"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "missing/out.lbm: No such file or directory\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
    EXPECT_EQ(read_file(dir / "in.lbm"), input);
}

// Replacing a file through a rename must not get round a file's write
// protection: a file without any write permission bit is refused like an
// output that cannot be opened, and left as it was, for every user, root
// included (a file copied from a CD-ROM is often read-only).
TEST(Run, ReadOnlyOutputIsRefused)
{
    std::vector<int> users = {-1};  // the runner of the tests
#ifndef _WIN32
    if (::geteuid() == 0)
        users.push_back(65534);  // and an ordinary user, whom the system itself refuses
#endif
    for (const int user : users) {
        SCOPED_TRACE(user < 0 ? "as the runner of the tests" : "as user " + std::to_string(user));
        TempDir dir;
        write_file(dir / "in.lbm", lbm_file("PBM ", make_header(10, 2), picture(10, 2, 3), PALETTE));
        write_file(dir / "out.lbm", text_bytes("read only"));
        const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        fs::permissions(dir / "out.lbm", read_only);
        RunOptions options;
#ifndef _WIN32
        ::chmod(dir.path().c_str(), 0777);
        if (user >= 0) {
            // From a copy of the program that user can reach.
            options.user = user;
            options.program = program_for_everyone(dir.path());
            if (options.program.empty())
                GTEST_SKIP() << "no folder here lets user 65534 run a copy of the program";
        }
#endif
        const RunResult result = run_in(dir, {"in.lbm", "out.lbm"}, options);
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(result.err, "out.lbm: Permission denied\n");
        EXPECT_EQ(read_file(dir / "out.lbm"), text_bytes("read only"));
        EXPECT_TRUE(fs::exists(dir / "in.lbm"));
        EXPECT_EQ(dir.entries().size(), options.user < 0 ? 2u : 3u) << "only the inputs, and the program's copy";
        fs::permissions(dir / "out.lbm", fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST(Run, ExistingOutputIsReplaced)
{
    TempDir dir;
    const Bytes pixels = picture(20, 3, 4);
    write_file(dir / "in.lbm", lbm_file("PBM ", make_header(20, 3), pixels, PALETTE));
    write_file(dir / "out.lbm", text_bytes("an older, longer output than the new one will be, by far"));
    const RunResult result = run_in(dir, {"in.lbm", "out.lbm"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(load_back(dir / "out.lbm").pixels, widened(pixels, 20, 3));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.lbm", "out.lbm"}));
}

// Names outside any one code page, given as UTF-8 here and reaching the
// program as the host passes names (UTF-16 on Windows).
TEST(Run, NamesInAnyScript)
{
    TempDir dir;
    const Bytes pixels = picture(12, 2, 6);
    const std::string input = "日本 ärger.lbm", output = "出力 Ω.lbm";
    write_file(dir.path() / fs::path(std::u8string(input.begin(), input.end())),
               lbm_file("ILBM", make_header(12, 2), pixels, PALETTE));
    const RunResult result = run_in(dir, {input, output});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(load_back(dir.path() / fs::path(std::u8string(output.begin(), output.end()))).pixels,
              widened(pixels, 12, 2));
    EXPECT_EQ(dir.entries().size(), 2u);
}

// There are no options: a name that begins with a dash is a file's name.
TEST(Run, NamesBeginningWithADashAreFileNames)
{
    TempDir dir;
    const Bytes pixels = picture(7, 2, 4);
    write_file(dir / "-in.lbm", lbm_file("PBM ", make_header(7, 2), pixels, PALETTE));
    const RunResult result = run_in(dir, {"-in.lbm", "--out.lbm"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(load_back(dir / "--out.lbm").pixels, widened(pixels, 7, 2));
}

TEST(Run, FolderAsInputIsTheSystemErrorLine)
{
    TempDir dir;
    fs::create_directory(dir / "pics");
    const RunResult result = run_in(dir, {"pics", "out.lbm"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pics: Is a directory\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pics"});
}

// Inputs the program accepts though they are not quite whole, and display
// modes it reads: each is centered, with the palette and pixels the rules
// give (a CMAP keeps its first 256 entries; missing pixels are 255).
TEST(Run, LenientInputsAreCentered)
{
    const BitMapHeader header = make_header(6, 2);
    const Bytes pixels = hex("01 02 03 04 05 06 07 08 09 0A 0B 0C");
    const Bytes bmhd = chunk("BMHD", bmhd_data(header));
    const Bytes ilbm_bmhd = chunk("BMHD", bmhd_data(make_header(6, 2, 0)));
    const Bytes ilbm_rows = ilbm_body(make_header(6, 2, 0), pixels);
    const Bytes body = chunk("BODY", pbm_body(header, pixels));
    const Bytes full_palette = palette_data(300);
    const Bytes first_256(full_palette.begin(), full_palette.begin() + PALETTE_SIZE);
    Bytes four_entries = palette_data(4);
    four_entries.resize(PALETTE_SIZE, 0);
    const struct {
        const char* name;
        Bytes input;
        Bytes pixels;   // what the input holds, 6 x 2
        Bytes palette;  // all 256 entries of the output
    } cases[] = {
        {"CMAP of 300 entries", form("PBM ", {bmhd, chunk("CMAP", full_palette), body}), pixels, first_256},
        {"BODY of size 0", form("PBM ", {bmhd, chunk("CMAP", palette_data(4)), chunk("BODY", {})}), repeat(12, 255),
         four_entries},
        {"file ends right after BODY",
         concat({form("PBM ", {bmhd, chunk("CMAP", palette_data(4))}), text_bytes("BODY")}), repeat(12, 255),
         four_entries},
        // Read as far as it goes, with 255 for the rest, the mode would be
        // hold-and-modify.
        {"CAMG cut by the end of the file",
         concat({form("ILBM", {ilbm_bmhd, chunk("CMAP", palette_data(4)), chunk("BODY", ilbm_rows)}),
                 text_bytes("CAMG"), be32(4), hex("00 00")}),
         pixels, four_entries},
        {"extra-half-brite CAMG with 8 planes",
         form("ILBM", {ilbm_bmhd, chunk("CAMG", be32(0x80)), chunk("CMAP", palette_data(4)), chunk("BODY", ilbm_rows)}),
         pixels, four_entries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "in.lbm", c.input);
        const RunResult result = run_in(dir, {"in.lbm", "out.lbm"});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        const Image out = load_back(dir / "out.lbm");
        EXPECT_EQ(out.pixels, widened(c.pixels, 6, 2));
        EXPECT_EQ(out.palette, c.palette);
    }
}

// An ILBM written byte by byte, not with the project's helpers: 320 wide
// (a multiple of 16, so no padding bits), plain rows. In row 0 the eight
// pixels of group j are all j; in row 1 pixel x is x % 8, which makes plane
// 0 all 55, plane 1 all 33, plane 2 all 0F and the rest 00.
TEST(Run, HandWrittenIlbmRowsDecode)
{
    Bytes row0_planes;
    for (unsigned k = 0; k < 8; ++k)
        for (unsigned j = 0; j < 40; ++j)
            row0_planes.push_back((j >> k) & 1u ? 0xFF : 0x00);
    const Bytes row1_planes_bytes = concat({repeat(40, 0x55), repeat(40, 0x33), repeat(40, 0x0F), repeat(200, 0x00)});
    const Bytes bmhd = hex("01 40 00 02 00 00 00 00 08 00 00 00 00 00 01 01 01 40 00 02");
    const Bytes file = form(
        "ILBM", {chunk("BMHD", bmhd), chunk("CMAP", PALETTE), chunk("BODY", concat({row0_planes, row1_planes_bytes}))});
    Bytes want;
    for (std::size_t x = 0; x < 320; ++x)
        want.push_back(static_cast<std::uint8_t>(x / 8));
    for (std::size_t x = 0; x < 320; ++x)
        want.push_back(static_cast<std::uint8_t>(x % 8));
    TempDir dir;
    write_file(dir / "in.lbm", file);
    const RunResult result = run_in(dir, {"in.lbm", "out.lbm"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Image out = load_back(dir / "out.lbm");
    EXPECT_EQ(out.pixels, widened(want, 320, 2));
}

TEST(Devices, DevNullTakesTheWholeFile)
{
    TempDir dir, devices;
    write_file(dir / "in.lbm", SMALL_INPUT);
    const std::string device = own_device(devices, "null");
    const RunResult result = run_in(dir, {"in.lbm", device});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
#ifndef _WIN32
    EXPECT_TRUE(fs::is_character_file(device)) << "the device was replaced";
#endif
}

// The tallest image the format allows, with nothing in its body: every pixel
// is 255 and the output is a sound file.
TEST(Limits, TallestImageWithAnEmptyBodyIsWritten)
{
    const BitMapHeader header = make_header(640, 65535);
    TempDir dir;
    write_file(dir / "in.lbm",
               form("PBM ", {chunk("BMHD", bmhd_data(header)), chunk("CMAP", PALETTE), chunk("BODY", {})}));
    const RunResult result = run_in(dir, {"in.lbm", "out.lbm"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const Bytes out = read_file(dir / "out.lbm");
    // Every row of 640 times 255 packs to five runs of 128: 81 FF, five times.
    ASSERT_EQ(out.size(), PBM_BODY_DATA + 65535u * 10);
    EXPECT_EQ(be32_at(out, FORM_SIZE_OFFSET), out.size() - CHUNK_HEADER_SIZE);
    EXPECT_EQ(be32_at(out, PBM_BODY_DATA - CHUNK_SIZE_FIELD), 65535u * 10);
    for (std::size_t i = PBM_BODY_DATA; i < out.size(); i += 2)
        ASSERT_EQ(to_hex({out[i], out[i + 1]}), "81 FF") << "at " << i;
}

}  // namespace
