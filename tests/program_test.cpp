// The program as a user runs it: command line and exit statuses.
#include <gtest/gtest.h>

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
