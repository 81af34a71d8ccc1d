// The bundled example: made by the project's generator, and centered by the
// program as the README shows.
#include <gtest/gtest.h>

#include "driver.h"
#include "support.h"

using namespace iffsubs;
using namespace lbm640;

namespace {

// Builds the example afresh with the generator in a temporary folder and compares it byte for byte
// with the bundled copy.
TEST(Example, BundledFileIsWhatTheGeneratorMakes)
{
    TempDir dir;
    RunOptions options;
    options.program = MAKE_EXAMPLE_PROGRAM;
    const RunResult made = run_program({(dir / "sunset.lbm").string()}, options);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(read_file(dir / "sunset.lbm"), read_file(BUNDLED_EXAMPLE));
}

TEST(Example, CentersTo640)
{
    TempDir dir;
    // Arguments are the input path, then the output path; a failed run prints both streams.
    const RunResult result = run_program({BUNDLED_EXAMPLE, (dir / "sunset-640.lbm").string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const Image in = load_back(BUNDLED_EXAMPLE);
    const Image out = load_back(dir / "sunset-640.lbm");
    // At 320 wide, each row gets 160 pixels of margin on each side: (640 − 320) / 2 = 160.
    ASSERT_EQ(in.header.Width, 320);
    EXPECT_EQ(out.header.Width, OUTPUT_WIDTH);
    EXPECT_EQ(out.header.Height, in.header.Height);
    EXPECT_EQ(out.pixels, widened(in.pixels, in.header.Width, in.header.Height));
    // Centering changes only the rows, so the palette must come through unchanged.
    EXPECT_EQ(out.palette, in.palette);
}

}  // namespace
