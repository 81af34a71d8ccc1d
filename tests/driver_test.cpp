// Centering: margins from each row's own edge pixels, the odd pixel on the right.
#include <gtest/gtest.h>

#include "driver.h"
#include "support.h"

using namespace iffsubs;
using namespace lbm640;

namespace {

// Two rows with different edge pixels, so a margin taken from the wrong row
// or a wrong stride shows.
Bytes two_rows(std::size_t width)
{
    Bytes image = noise(2 * width, static_cast<std::uint32_t>(width));
    image[0] = 11;
    image[width - 1] = 22;
    image[width] = 33;
    image[2 * width - 1] = 44;
    return image;
}

Bytes expected_row(const Bytes& row, std::size_t left, std::size_t right)
{
    return concat({repeat(left, row.front()), row, repeat(right, row.back())});
}

TEST(CenterRows, PadsEachRowWithItsOwnEdges)
{
    const struct {
        std::size_t width, left, right;
    } cases[] = {{640, 0, 0}, {639, 0, 1}, {638, 1, 1}, {1, 319, 320}, {320, 160, 160}, {3, 318, 319}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Bytes source = two_rows(c.width);
        Bytes destination(2 * OUTPUT_WIDTH + 1, 0xAA);
        center_rows(source.data(), c.width, 2, destination.data());
        const auto w = static_cast<long>(c.width);
        const Bytes row0(source.begin(), source.begin() + w);
        const Bytes row1(source.begin() + w, source.end());
        const Bytes want = concat({expected_row(row0, c.left, c.right), expected_row(row1, c.left, c.right)});
        ASSERT_EQ(c.left + c.width + c.right, static_cast<std::size_t>(OUTPUT_WIDTH));
        EXPECT_EQ(Bytes(destination.begin(), destination.end() - 1), want);
        EXPECT_EQ(destination.back(), 0xAA) << "wrote past the destination";
    }
}

// A row whose ends differ gets a margin of each end's colour, each as wide
// as the rule says.
TEST(CenterRows, RowEndsOfTwoColoursGiveMarginsOfEach)
{
    Bytes row = repeat(320, 5);
    row.back() = 9;
    Bytes destination(OUTPUT_WIDTH);
    center_rows(row.data(), row.size(), 1, destination.data());
    EXPECT_EQ(destination, concat({repeat(160, 5), row, repeat(160, 9)}));
}

}  // namespace
