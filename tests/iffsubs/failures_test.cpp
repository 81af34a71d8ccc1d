// Failures and assertions: each failure's line, stream and status, and the
// assertion's report.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "iffsubs/failures.h"
#include "iffsubs/iffsubs.h"
#include "support.h"
#include "text_matchers.h"

using namespace iffsubs;

namespace {

// The line prints the condition's text as written beside the check, not
// the expression checked.
TEST(AssertionDeathTest, ReportsConditionFileAndLineThenStatus255)
{
    // In a session of its own the child has no terminal, so the closing line
    // does not reach the terminal of whoever runs the tests.
    EXPECT_EXIT(
        {
            detach_from_terminal();
            LBM_ASSERT(1 + 1 == 3, "sum == 3");
        },
        ::testing::ExitedWithCode(255),
        is_text_then_number("Assertion failed: sum == 3, file failures_test.cpp, line "));
}

// A condition text longer than the line's room is cut, not read past, and
// the line still ends.
TEST(AssertionDeathTest, ALongConditionIsCutAndItsLineEnds)
{
    const std::string condition(600, 'c');
    EXPECT_EXIT(
        {
            detach_from_terminal();
            assertion_failed(condition.c_str(), "x.cpp", 7);
        },
        ::testing::ExitedWithCode(255), is_text("Assertion failed: " + std::string(511 - 19, 'c') + "\n"));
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
        ::testing::ExitedWithCode(255),
        is_text_then_number("Assertion failed: heap_block != NULL, file failures.cpp, line "));
}

// Every failure's line, stream and status, as the program's users see them.
TEST(Failures, EachHasItsLineStreamAndStatus)
{
    const Failure check = CHECK_FAILED("x != NULL");
    const int check_line = __LINE__ - 1;
    const struct {
        Failure failure;
        FailureContext context;
        std::string text;
        platform::StandardStream stream;
        int status;
    } cases[] = {
        {FAILURE_CANNOT_OPEN,
         {"in.lbm", ENOENT, 0},
         "in.lbm: No such file or directory",
         platform::StandardStream::error,
         5},
        {FAILURE_CANNOT_OPEN, {"", ENOENT, 0}, "No such file or directory", platform::StandardStream::error, 5},
        {FAILURE_INVALID, {"in.lbm", 0, 0}, "Invalid : Form, Palette, or Body.", platform::StandardStream::error, 1},
        {FAILURE_UNDECODABLE, {"in.lbm", 0, 0}, "Error decoding LBM.", platform::StandardStream::error, 1},
        {FAILURE_TOO_WIDE,
         {"pics/a b.lbm", 0, 640},
         "pics/a b.lbm : Too wide to center, max = 640",
         platform::StandardStream::output,
         1},
        {FAILURE_WRITING, {"out.lbm", 0, 0}, "error writing : ", platform::StandardStream::output, 1},
        {check,
         {"in.lbm", 0, 640},
         "Assertion failed: x != NULL, file failures_test.cpp, line " + std::to_string(check_line),
         platform::StandardStream::error,
         255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_text(c.failure, c.context), c.text);
        EXPECT_EQ(failure_stream(c.failure), c.stream);
        EXPECT_EQ(failure_status(c.failure), c.status);
    }
}

// A failed check handed to the module's end is the assertion: its line,
// the terminal's, and status 255.
TEST(FailuresDeathTest, AFailedCheckEndsAsTheAssertion)
{
    EXPECT_EXIT(
        {
            detach_from_terminal();
            end_with_failure(CHECK_FAILED("y != 0"), {"in.lbm", 0, 640});
        },
        ::testing::ExitedWithCode(255), is_text_then_number("Assertion failed: y != 0, file failures_test.cpp, line "));
}

// A value without a row is a fault of the program, not a message to guess.
TEST(FailuresDeathTest, AValueWithoutARowIsAnAssertion)
{
    for (const Failure failure :
         {Failure(FAILURE_NONE), Failure(static_cast<FailureKind>(99)), Failure(FAILURE_CHECK)}) {
        SCOPED_TRACE(static_cast<int>(failure.kind));
        EXPECT_EXIT(
            {
                detach_from_terminal();
                static_cast<void>(failure_status(failure));
            },
            ::testing::ExitedWithCode(255),
            is_text_then_number("Assertion failed: found != NULL, file failures.cpp, line "));
    }
}

}  // namespace
