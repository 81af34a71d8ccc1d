// Byte order, the BMHD record's layout, and the assertion report.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>

#include "iffsubs.h"
#include "support.h"
#include "text_matchers.h"

namespace {

TEST(SwapBytes, ReversesInPlace)
{
    const struct {
        Bytes in;
        std::size_t count;
        Bytes out;
    } cases[] = {
        {hex("00 00 03 00"), 4, hex("00 03 00 00")},
        {hex("12 34"), 2, hex("34 12")},
        {hex("AB"), 1, hex("AB")},
        {hex("01 02 03"), 3, hex("03 02 01")},
        {hex("01 02 03 04"), 0, hex("01 02 03 04")},
    };
    for (const auto& c : cases) {
        Bytes buffer = c.in;
        swap_bytes(buffer.data(), c.count);
        EXPECT_EQ(to_hex(buffer), to_hex(c.out)) << to_hex(c.in) << " count " << c.count;
    }
}

// Small buffers come from the heap and large ones from the system, placed
// on large pages: either way a zeroed buffer reads as zeros throughout and
// every buffer can be written to its last byte.
TEST(Buffers, ZeroedThroughoutAndWritableToTheirEnd)
{
    constexpr std::size_t MiB = std::size_t{1} << 20;
    for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, 4 * MiB - 1, 4 * MiB, 4 * MiB + 12345, 9 * MiB}) {
        const Buffer zeroed = allocate_zeroed(size);
        ASSERT_NE(zeroed, nullptr) << size;
        EXPECT_EQ(std::count(zeroed.get(), zeroed.get() + size, 0), static_cast<std::ptrdiff_t>(size)) << size;
        std::fill(zeroed.get(), zeroed.get() + size, 0xA5);
        EXPECT_EQ(zeroed[size - 1], 0xA5) << size;

        const Buffer other = allocate_uninitialized(size);
        ASSERT_NE(other, nullptr) << size;
        EXPECT_NE(other.get(), zeroed.get());
        other[0] = 1, other[size - 1] = 2;
        EXPECT_EQ(other[size - 1], 2) << size;
        EXPECT_EQ(zeroed[0], 0xA5) << "buffers overlap at size " << size;
    }
}

TEST(BitMapHeader, FieldsSitAtTheirChunkOffsets)
{
    EXPECT_EQ(offsetof(BitMapHeader, Width), 0u);
    EXPECT_EQ(offsetof(BitMapHeader, Height), 2u);
    EXPECT_EQ(offsetof(BitMapHeader, Left), 4u);
    EXPECT_EQ(offsetof(BitMapHeader, Top), 6u);
    EXPECT_EQ(offsetof(BitMapHeader, Planes), 8u);
    EXPECT_EQ(offsetof(BitMapHeader, Masking), 9u);
    EXPECT_EQ(offsetof(BitMapHeader, Compression), 10u);
    EXPECT_EQ(offsetof(BitMapHeader, Pad), 11u);
    EXPECT_EQ(offsetof(BitMapHeader, TransparentColor), 12u);
    EXPECT_EQ(offsetof(BitMapHeader, XAspect), 14u);
    EXPECT_EQ(offsetof(BitMapHeader, YAspect), 15u);
    EXPECT_EQ(offsetof(BitMapHeader, PageWidth), 16u);
    EXPECT_EQ(offsetof(BitMapHeader, PageHeight), 18u);
}

TEST(RowLengths, FollowThePaddingRules)
{
    const struct {
        std::size_t width, pbm, ilbm;
    } cases[] = {{1, 2, 2}, {3, 4, 2}, {8, 8, 2}, {16, 16, 2}, {17, 18, 4}, {100, 100, 14}, {640, 640, 80}};
    for (const auto& c : cases) {
        EXPECT_EQ(pbm_row_bytes(c.width), c.pbm) << c.width;
        EXPECT_EQ(ilbm_plane_row_bytes(c.width), c.ilbm) << c.width;
    }
}

TEST(AssertionDeathTest, ReportsConditionFileAndLineThenStatus255)
{
    // In a session of its own the child has no terminal, so the closing line
    // does not reach the terminal of whoever runs the tests.
    EXPECT_EXIT(
        {
            detach_from_terminal();
            LBM_ASSERT(1 + 1 == 3);
        },
        ::testing::ExitedWithCode(255), is_text_then_number("Assertion failed: 1 + 1 == 3, file format_test.cpp, line "));
}

// The file is named without its folders, whichever separator the host that
// built it uses.
TEST(AssertionDeathTest, NamesTheSourceFileWithoutItsFolders)
{
    for (const char* path : {"x.cpp", "src/iffsubs/x.cpp", "src\\iffsubs\\x.cpp", "C:\\lbm640\\src/x.cpp"}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(
            {
                detach_from_terminal();
                assertion_failed("p != NULL", path, 7);
            },
            ::testing::ExitedWithCode(255), is_text("Assertion failed: p != NULL, file x.cpp, line 7\n"));
    }
}

// Memory the C++ runtime cannot give ends the run through the assertion too.
TEST(AssertionDeathTest, RunningOutOfMemoryForNamesIsTheAssertion)
{
#ifdef LBM640_SANITIZED
    GTEST_SKIP() << "the sanitizers end a run that asks for more memory than there is themselves";
#endif
    EXPECT_EXIT(
        {
            detach_from_terminal();
            std::set_new_handler(out_of_memory);
            volatile std::size_t too_much = SIZE_MAX - 4096;
            static_cast<void>(::operator new(too_much));
        },
        ::testing::ExitedWithCode(255), is_text_then_number("Assertion failed: heap_block != NULL, file failures.cpp, line "));
}

#ifndef _WIN32

// "ABNORMAL TERMINATION" goes to the terminal itself, not to either stream,
// so it is seen when both are redirected: a child whose terminal is a
// pseudo-terminal of the test's fails an assertion, and the test reads the
// line from the terminal's other end.
TEST(Assertion, TellsTheTerminal)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal_name = ::ptsname(master);
    TempDir dir;
    const std::string errors_name = (dir / "stderr").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        // Opened by a session leader without a terminal, it becomes its terminal.
        const int terminal = ::open(terminal_name.c_str(), O_RDWR);
        const int errors = ::open(errors_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (terminal < 0 || errors < 0 || ::dup2(errors, STDERR_FILENO) < 0)
            ::_exit(1);
        LBM_ASSERT(2 + 2 == 5);
    }
    std::string seen;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        char buffer[256];
        if (::poll(&ready, 1, 20000) <= 0)
            break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // the terminal's last holder is gone
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
    EXPECT_EQ(seen, "ABNORMAL TERMINATION\r\n");  // the terminal ends lines with CR LF
    const Bytes errors = read_file(errors_name);
    const std::string error_text(errors.begin(), errors.end());
    EXPECT_TRUE(text_then_number(error_text, "Assertion failed: 2 + 2 == 5, file format_test.cpp, line ")) << error_text;
}

#endif

// Every failure's line, stream and status, as the program's users see them.
TEST(Failures, EachHasItsLineStreamAndStatus)
{
    const struct {
        Failure failure;
        FailureContext context;
        std::string text;
        ReportStream stream;
        int status;
    } cases[] = {
        {FAILURE_CANNOT_OPEN, {"in.lbm", ENOENT, 0}, "in.lbm: No such file or directory", ReportStream::standard_error, 5},
        {FAILURE_CANNOT_OPEN, {"", ENOENT, 0}, "No such file or directory", ReportStream::standard_error, 5},
        {FAILURE_INVALID, {"in.lbm", 0, 0}, "Invalid : Form, Palette, or Body.", ReportStream::standard_error, 1},
        {FAILURE_UNDECODABLE, {"in.lbm", 0, 0}, "Error decoding LBM.", ReportStream::standard_error, 1},
        {FAILURE_TOO_WIDE, {"pics/a b.lbm", 0, 640}, "pics/a b.lbm : Too wide to center, max = 640", ReportStream::standard_output, 1},
        {FAILURE_WRITING, {"out.lbm", 0, 0}, "error writing : ", ReportStream::standard_output, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_text(c.failure, c.context), c.text);
        EXPECT_EQ(failure_stream(c.failure), c.stream);
        EXPECT_EQ(failure_status(c.failure), c.status);
    }
}

}  // namespace
