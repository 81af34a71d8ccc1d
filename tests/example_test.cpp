// The bundled example: made by the project's generator, and centered by the
// program as the README shows.
#include <gtest/gtest.h>

#include "driver.h"
#include "iffsubs.h"
#include "support.h"

namespace {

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
    const RunResult result = run_program({BUNDLED_EXAMPLE, (dir / "sunset-640.lbm").string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    ChunkyImage in_pixels, out_pixels;
    Palette in_palette, out_palette;
    BitMapHeader in{}, out{};
    load_lbm(BUNDLED_EXAMPLE, &in_pixels, &in_palette, &in);
    load_lbm((dir / "sunset-640.lbm").c_str(), &out_pixels, &out_palette, &out);
    ASSERT_EQ(in.Width, 320);
    EXPECT_EQ(out.Width, OUTPUT_WIDTH);
    EXPECT_EQ(out.Height, in.Height);
    Bytes want(std::size_t{OUTPUT_WIDTH} * in.Height);
    center_rows(in_pixels.get(), in.Width, in.Height, want.data());
    EXPECT_EQ(Bytes(out_pixels.get(), out_pixels.get() + want.size()), want);
    EXPECT_EQ(std::memcmp(in_palette.get(), out_palette.get(), PALETTE_SIZE), 0);
}

}  // namespace
