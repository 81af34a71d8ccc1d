// The program as a user runs it, where the host has POSIX pipes, FIFOs,
// descriptors, resource limits and permission bits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "driver.h"
#include "support.h"
#include "text_matchers.h"

using namespace iffsubs;
using namespace lbm640;

namespace fs = std::filesystem;

namespace {

// Runs the shell command `script` in `dir`, where "$@" in it runs the program
// with `args`; in.lbm is SMALL_INPUT unless the folder holds one already.
RunResult run_script(const TempDir& dir, const std::string& script, const std::vector<std::string>& args = {"in.lbm"},
                     RunOptions options = {})
{
    if (!fs::exists(dir / "in.lbm"))
        write_file(dir / "in.lbm", SMALL_INPUT);
    options.wrapper = {"/bin/sh", "-c", script, "sh"};
    return run_in(dir, args, options);
}

TEST(Pipeline, StandardOutputThroughAPipeGetsTheSameBytesAsAFile)
{
    TempDir dir;
    write_file(dir / "in.lbm", SMALL_INPUT);
    RunOptions options;
    options.stdout_pipe = true;
    const RunResult result = run_in(dir, {"in.lbm", "/dev/stdout"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(text_bytes(result.out), centered_by_program(SMALL_INPUT));
}

TEST(Pipeline, StandardInputThroughAPipeIsReadWhole)
{
    TempDir dir;
    RunOptions options;
    options.stdin_bytes = SMALL_INPUT;
    const RunResult result = run_in(dir, {"/dev/stdin", "out.lbm"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out.lbm"), centered_by_program(SMALL_INPUT));
}

// A FIFO is written directly, the whole file, to whoever reads it.
TEST(Pipeline, FifoOutputIsReadByAnotherProcess)
{
    TempDir dir;
    write_file(dir / "in.lbm", SMALL_INPUT);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::alarm(60);
        const int fd = ::open((dir / "pipe").c_str(), O_RDONLY);
        Bytes bytes;
        std::uint8_t buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        write_file(dir / "received", bytes);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    const RunResult result = run_in(dir, {"in.lbm", "pipe"});
    int reader_status = -1;
    ::waitpid(reader, &reader_status, 0);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(reader_status, 0);
    EXPECT_EQ(read_file(dir / "received"), centered_by_program(SMALL_INPUT));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// A pipe gives what has arrived so far; only a read of nothing is its end.
TEST(Pipeline, InputArrivingInPiecesIsReadWhole)
{
    const Bytes large = lbm_file("PBM ", make_header(640, 160, 0), picture(640, 160, 2), PALETTE);
    ASSERT_GT(large.size(), std::size_t{1} << 16);
    const struct {
        const char* name;
        const Bytes* input;
        std::vector<std::size_t> pieces;
    } cases[] = {
        {"two pieces", &SMALL_INPUT, {20}},
        {"one byte at a time at first", &SMALL_INPUT, {1, 1, 1, 1, 7, 300}},
        {"more than a pipe holds", &large, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RunOptions options;
        options.stdin_bytes = *c.input;
        options.stdin_pieces = c.pieces;
        const RunResult result = run_in(dir, {"/dev/stdin", "out.lbm"}, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(dir / "out.lbm"), centered_by_program(*c.input));
    }
}

// A name for one of the process's descriptors is written through that
// descriptor as it stands, as cat would write it: at its offset, appending
// where it was opened to append, never truncated or replaced. Each case is a
// shell command around the program ("$@" runs it on in.lbm and the name).
TEST(Descriptors, NamesForDescriptorsAreWrittenThroughThem)
{
    const Bytes image = centered_by_program(SMALL_INPUT);
    const Bytes old = text_bytes("old\n"), header = text_bytes("header\n"), trailer = text_bytes("trailer\n");
    const struct {
        const char* name;
        const char* script;
        Bytes file;  // what f holds afterwards
    } cases[] = {
        {"/dev/stdout opened by >", "\"$@\" /dev/stdout > f", image},
        {"/dev/stdout opened by >>", "printf 'old\\n' > f; \"$@\" /dev/stdout >> f", concat({old, image})},
        {"/dev/stdout in a group redirect", "{ printf 'header\\n'; \"$@\" /dev/stdout; printf 'trailer\\n'; } > f",
         concat({header, image, trailer})},
        {"/dev/stdout into a pipe", "\"$@\" /dev/stdout | cat > f", image},
        {"/dev/stderr opened by >>", "printf 'old\\n' > f; \"$@\" /dev/stderr 2>> f", concat({old, image})},
        {"/dev/fd/3 opened by >>", "printf 'old\\n' > f; \"$@\" /dev/fd/3 3>> f", concat({old, image})},
        {"/proc/self/fd/4 in a group redirect",
         "{ printf 'header\\n' >&4; \"$@\" /proc/self/fd/4; printf 'trailer\\n' >&4; } 4> f",
         concat({header, image, trailer})},
        {"/dev//stdout", "{ printf 'header\\n'; \"$@\" /dev//stdout; } > f", concat({header, image})},
        {"/dev/./stdout", "{ printf 'header\\n'; \"$@\" /dev/./stdout; } > f", concat({header, image})},
        {"/dev/../dev/fd/1", "{ printf 'header\\n'; \"$@\" /dev/../dev/fd/1; } > f", concat({header, image})},
        {"a link of the user's to /dev/stdout",
         "ln -s /dev/stdout mine; { printf 'header\\n'; \"$@\" mine; } > f; rm mine", concat({header, image})},
        {"/proc/thread-self/fd/1", "{ printf 'header\\n'; \"$@\" /proc/thread-self/fd/1; } > f",
         concat({header, image})},
        // The program takes the shell's process, and so its number, by exec.
        {"/proc/PID/fd/4 of its own", "exec 4> f; printf 'header\\n' >&4; exec \"$@\" /proc/$$/fd/4",
         concat({header, image})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RunResult result = run_script(dir, c.script);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(read_file(dir / "f"), c.file);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f", "in.lbm"}));
    }
}

// Writing to a descriptor or a device that refuses the bytes is a failed
// write, not a success.
TEST(Descriptors, FailedWritesAreReported)
{
    TempDir devices;
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"a descriptor open only for reading", "printf 'old\\n' > f; \"$@\" /dev/fd/3 3< f"},
        {"/dev/stdin, a file redirected in", "printf 'old\\n' > f; \"$@\" /dev/stdin < f"},
        {"/dev/fd/0, a file redirected in", "printf 'old\\n' > f; \"$@\" /dev/fd/0 < f"},
        {"a full device", "printf 'old\\n' > f; \"$@\" '" + own_device(devices, "full") + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RunResult result = run_script(dir, c.script);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "error writing : \n");
        EXPECT_EQ(read_file(dir / "f"), text_bytes("old\n"));
    }
}

// A descriptor that is not open has no name: the name does not exist. Nor
// is a number written with a leading zero a descriptor's; and another
// process's descriptor is a name like any other, here of the file g.
TEST(Descriptors, NamesThatAreNoDescriptorOfTheProgram)
{
    const struct {
        const char* name;
        const char* script;
        int status;
        std::string err;
        bool replaced;  // g holds the image afterwards
    } cases[] = {
        {"/dev/fd/03", "\"$@\" /dev/fd/03 3>> g", 5, "/dev/fd/03: No such file or directory\n", false},
        {"/dev/fd/7, closed", "\"$@\" /dev/fd/7", 5, "/dev/fd/7: No such file or directory\n", false},
        {"another process's /proc/PID/fd/5",
         "sleep 30 5>> g & until [ -e /proc/$!/fd/5 ]; do :; done; \"$@\" /proc/$!/fd/5; status=$?; kill $!; "
         "exit $status",
         0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "g", text_bytes("old\n"));
        const RunResult result = run_script(dir, c.script);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(read_file(dir / "g"), c.replaced ? centered_by_program(SMALL_INPUT) : text_bytes("old\n"));
    }
}

// Headers that promise far more than the file holds are refused from the
// header, before any image is allocated: under a 256 MiB address-space limit
// the run gets its message, not an assertion or a crash.
TEST(Hostile, HugeHeadersAreRefusedWithinLittleMemory)
{
#ifdef LBM640_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    const auto file_declaring = [](const char* type, std::uint8_t planes) {
        const BitMapHeader header = make_header(65535, 65535, 1, 0, planes);
        return concat({form(type, {chunk("BMHD", bmhd_data(header)), chunk("CMAP", PALETTE)}),
                       chunk_declaring("BODY", 7938, noise(32, 1))});
    };
    const struct {
        const char* name;
        Bytes input;
        std::string out, err;
    } cases[] = {
        {"PBM 65535 x 65535", file_declaring("PBM ", 8), "in.lbm : Too wide to center, max = 640\n", ""},
        {"ILBM 65535 x 65535", file_declaring("ILBM", 8), "in.lbm : Too wide to center, max = 640\n", ""},
        {"ILBM with 24 planes", file_declaring("ILBM", 24), "", "Error decoding LBM.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "in.lbm", c.input);
        RunOptions options;
        options.address_space_limit = 256LL << 20;
        const RunResult result = run_in(dir, {"in.lbm", "out.lbm"}, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
    }
}

// Out of memory, each buffer of a run ends it like every other allocation:
// the assertion's line naming that buffer, status 255, and nothing written,
// whatever the input. The whole-file read meets the limit in a file of
// 1 GiB (sparse: no disk taken), a pipe or a device. The tallest images
// with empty bodies take no memory for their files: 640 wide, the image
// (42 MB) does not fit 24 MiB; 1 wide, the image fits but not the widened
// one (42 MB); in 96 MiB the widened one fits but not the output file
// beside it, made for every row's worst case (84 MB).
TEST(Memory, RunningOutIsTheAssertionOfTheBufferThatRanOut)
{
#ifdef LBM640_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!emulator().empty())
        GTEST_SKIP() << "qemu-user does not hold the program it runs to an address-space limit";
    const auto tallest = [](std::uint16_t width) {
        return form("PBM ",
                    {chunk("BMHD", bmhd_data(make_header(width, 65535))), chunk("CMAP", PALETTE), chunk("BODY", {})});
    };
    const std::string reading = "Assertion failed: file_buf != NULL, file reader.cpp, line ";
    const struct {
        const char* name;
        Bytes input;         // empty: a sparse file of 1 GiB
        std::string script;  // "$@" runs the program on the input and out.lbm
        long long limit_mib;
        std::string line;  // up to the line number
    } cases[] = {
        {"reading a regular file of 1 GiB", {}, "\"$@\" in.lbm out.lbm", 256, reading},
        {"reading a pipe", {}, "head -c 600000000 /dev/zero | \"$@\" /dev/stdin out.lbm", 256, reading},
        {"reading /dev/zero", {}, "\"$@\" /dev/zero out.lbm", 256, reading},
        {"the image", tallest(640), "\"$@\" in.lbm out.lbm", 24,
         "Assertion failed: tmp_p != NULL, file reader.cpp, line "},
        {"the widened image", tallest(1), "\"$@\" in.lbm out.lbm", 24,
         "Assertion failed: dst_image != 0, file driver.cpp, line "},
        {"the output file", tallest(1), "\"$@\" in.lbm out.lbm", 96,
         "Assertion failed: file.bytes != NULL, file writer.cpp, line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "in.lbm", c.input);
        if (c.input.empty())
            fs::resize_file(dir / "in.lbm", std::uintmax_t{1} << 30);
        RunOptions options;
        options.address_space_limit = c.limit_mib << 20;
        const RunResult result = run_script(dir, c.script, {}, options);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(text_then_number(result.err, c.line)) << result.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
    }
}

// Where every small allocation fails, the C++ runtime's included, the run
// ends through the assertion (the new-handler set in main), not with the
// runtime's abort; and the assertion's line needs no memory of its own.
TEST(Memory, SmallAllocationsFailingIsTheAssertion)
{
    if (std::string(SMALL_ALLOCATIONS_FAIL).empty())
        GTEST_SKIP() << "no library here makes the program's small allocations fail";
    TempDir dir;
    write_file(dir / "in.lbm", lbm_file("PBM ", make_header(320, 40), picture(320, 40, 3), PALETTE));
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"in.lbm", "out.lbm"}}) {
        SCOPED_TRACE(args.empty() ? "the usage" : "a whole run");
        RunOptions options;
        options.wrapper = {find_tool("env"), std::string("LD_PRELOAD=") + SMALL_ALLOCATIONS_FAIL};
        const RunResult result = run_in(dir, args, options);
        EXPECT_EQ(result.status, 255);
        EXPECT_TRUE(text_then_number(result.err, "Assertion failed: heap_block != NULL, file failures.cpp, line "))
            << result.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.lbm"});
    }
}

// A file is read whole into one buffer of its size and a byte more, where
// the read that finds its end lands: reading a file of 150 MB takes no
// larger buffer, so it fits 256 MiB. (Bytes after the FORM are ignored.)
TEST(Memory, AFileIsReadIntoNoMoreThanItsSize)
{
#ifdef LBM640_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!emulator().empty())
        GTEST_SKIP() << "qemu-user does not hold the program it runs to an address-space limit";
    TempDir dir;
    write_file(dir / "in.lbm", SMALL_INPUT);
    fs::resize_file(dir / "in.lbm", SMALL_INPUT.size() + 150'000'000);  // zeros, sparse: no disk taken
    RunOptions options;
    options.address_space_limit = 256LL << 20;
    const RunResult result = run_in(dir, {"in.lbm", "out.lbm"}, options);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(read_file(dir / "out.lbm"), centered_by_program(SMALL_INPUT));
}

// A file-size limit makes the writes fail part way: in the header, in the
// palette, among the rows, at the last byte. (The limit also holds for the
// captured standard output, so it is never below the message's length.)
TEST(Writing, FailedWriteKeepsTheOldOutputAndLeavesNoTemporaryFile)
{
    const Bytes input = lbm_file("PBM ", make_header(600, 40), picture(600, 40, 7), PALETTE);
    const auto last_byte = static_cast<long long>(centered_by_program(input).size()) - 1;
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

// Where the folder lets no new file be made, a file that may be written is
// written in place, as cp would, cut to the new image's size; one that may
// not is still refused, and so is a file that is not there yet. Room for
// the new image is reserved before the old one is touched: a size limit
// below it is reported and leaves the old file as it was.
TEST(Writing, OutputInAFolderThatTakesNoNewFile)
{
    const Bytes pixels = picture(30, 3, 8);
    const Bytes input = lbm_file("PBM ", make_header(30, 3), pixels, PALETTE);
    const Bytes longer = repeat(5000, 'x');
    ASSERT_GT(longer.size(), centered_by_program(input).size());
    const struct {
        const char* name;
        std::optional<Bytes> old;  // none: no file there yet
        mode_t mode;
        long long file_size_limit;
        int status;
        std::string out, err;
    } cases[] = {
        {"a writable file is written in place", text_bytes("old"), 0644, -1, 0, "", ""},
        {"a longer file is cut to the new image", longer, 0644, -1, 0, "", ""},
        {"a file without write permission is refused", text_bytes("old"), 0444, -1, 5, "",
         "locked/out.lbm: Permission denied\n"},
        {"a file not there yet is refused", std::nullopt, 0644, -1, 5, "", "locked/out.lbm: Permission denied\n"},
        {"a size limit below the new image", text_bytes("old"), 0644, 100, 1, "error writing : \n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        write_file(dir / "in.lbm", input);
        fs::create_directory(dir / "locked");
        const fs::path out = dir / "locked/out.lbm";
        if (c.old) {
            write_file(out, *c.old);
            ::chmod(out.c_str(), c.mode);
        }
        RunOptions options;
        options.file_size_limit = c.file_size_limit;
        if (::geteuid() == 0) {
            // Root may make files anywhere: an ordinary user owns the file,
            // but not the folder.
            options.user = 65534;
            options.program = program_for_everyone(dir.path());
            if (options.program.empty())
                GTEST_SKIP() << "no folder here lets user 65534 run a copy of the program";
            if (c.old) {
                ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
            }
        }
        ::chmod((dir / "locked").c_str(), 0555);
        struct stat before {};
        ::stat(out.c_str(), &before);
        const RunResult result = run_in(dir, {"in.lbm", "locked/out.lbm"}, options);
        ::chmod((dir / "locked").c_str(), 0755);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        std::vector<std::string> there;
        for (const auto& entry : fs::directory_iterator(dir / "locked"))
            there.push_back(entry.path().filename().string());
        if (!c.old) {
            EXPECT_TRUE(there.empty());
            continue;
        }
        EXPECT_EQ(there, std::vector<std::string>{"out.lbm"});
        struct stat after {};
        ::stat(out.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself, not a new one";
        if (c.status == 0) {
            EXPECT_EQ(read_file(out), centered_by_program(input));
        } else {
            EXPECT_EQ(read_file(out), *c.old);
        }
    }
}

}  // namespace
