// Windows only: a run whose final move fails, because another program holds
// the old output open without letting it be replaced, leaves the old output
// as it was and nothing else behind.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "support.h"

using namespace iffsubs;

namespace {

TEST(WindowsRun, FailedMoveLeavesNothingBehind)
{
    TempDir dir;
    write_file(dir / "in.lbm", lbm_file("PBM ", make_header(30, 4), noise(120, 9, 6), palette_data(256)));
    const Bytes old = text_bytes("the old output");
    write_file(dir / "out.lbm", old);
    // Reading and writing are shared, deleting and replacing are not.
    const HANDLE holder = ::CreateFileW((dir / "out.lbm").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    RunOptions options;
    options.cwd = dir.path();
    const RunResult result = run_program({"in.lbm", "out.lbm"}, options);
    ::CloseHandle(holder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "error writing : \n");
    EXPECT_EQ(read_file(dir / "out.lbm"), old);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.lbm", "out.lbm"}));
}

}  // namespace
