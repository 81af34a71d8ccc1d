// Buffers: from the heap or straight from the system, zeroed where asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "iffsubs/iffsubs.h"

namespace {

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
        other[0] = 1;
        other[size - 1] = 2;
        EXPECT_EQ(other[size - 1], 2) << size;
        EXPECT_EQ(zeroed[0], 0xA5) << "buffers overlap at size " << size;
    }
}

}  // namespace
