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

namespace {

TEST(AssertionDeathTest, ReportsConditionFileAndLineThenStatus255)
{
    // In a session of its own the child has no terminal, so the closing line
    // does not reach the terminal of whoever runs the tests.
    EXPECT_EXIT(
        {
            detach_from_terminal();
            LBM_ASSERT(1 + 1 == 3);
        },
        ::testing::ExitedWithCode(255),
        is_text_then_number("Assertion failed: 1 + 1 == 3, file failures_test.cpp, line "));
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
    const struct {
        Failure failure;
        FailureContext context;
        std::string text;
        StandardStream stream;
        int status;
    } cases[] = {
        {FAILURE_CANNOT_OPEN, {"in.lbm", ENOENT, 0}, "in.lbm: No such file or directory", StandardStream::error, 5},
        {FAILURE_CANNOT_OPEN, {"", ENOENT, 0}, "No such file or directory", StandardStream::error, 5},
        {FAILURE_INVALID, {"in.lbm", 0, 0}, "Invalid : Form, Palette, or Body.", StandardStream::error, 1},
        {FAILURE_UNDECODABLE, {"in.lbm", 0, 0}, "Error decoding LBM.", StandardStream::error, 1},
        {FAILURE_TOO_WIDE,
         {"pics/a b.lbm", 0, 640},
         "pics/a b.lbm : Too wide to center, max = 640",
         StandardStream::output,
         1},
        {FAILURE_WRITING, {"out.lbm", 0, 0}, "error writing : ", StandardStream::output, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_text(c.failure, c.context), c.text);
        EXPECT_EQ(failure_stream(c.failure), c.stream);
        EXPECT_EQ(failure_status(c.failure), c.status);
    }
}

// A value without a row is a fault of the program, not a message to guess.
TEST(FailuresDeathTest, AValueWithoutARowIsAnAssertion)
{
    for (const Failure failure : {FAILURE_NONE, static_cast<Failure>(99)}) {
        SCOPED_TRACE(static_cast<int>(failure));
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
