// Buffers: from the heap or straight from the system, zeroed where asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "iffsubs/iffsubs.h"

using namespace iffsubs;

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
// Both sides of where buffers stop coming from the heap.
constexpr std::size_t SIZES[] = {1, 4095, 4 * MiB - 1, 4 * MiB, 4 * MiB + 12345, 9 * MiB};

// A zeroed buffer reads as zeros throughout, even where the heap hands back
// memory a buffer of the same size has just written and given back.
TEST(Buffers, ZeroedReadsAsZerosThroughout)
{
    for (const std::size_t size : SIZES) {
        SCOPED_TRACE(size);
        {
            const Buffer dirty = allocate_uninitialized(size);
            ASSERT_NE(dirty, nullptr);
            std::fill(dirty.get(), dirty.get() + size, 0xA5);
        }
        const Buffer zeroed = allocate_zeroed(size);
        ASSERT_NE(zeroed, nullptr);
        EXPECT_EQ(std::count(zeroed.get(), zeroed.get() + size, 0), static_cast<std::ptrdiff_t>(size));
    }
}

// Every buffer takes writes to its last byte (a short mapping would fault,
// and the sanitizers see a short heap block), and buffers alive together
// keep what each was given.
TEST(Buffers, HoldTheirWholeSizeApart)
{
    std::vector<Buffer> buffers;
    for (const std::size_t size : SIZES) {
        buffers.push_back(allocate_zeroed(size));
        buffers.push_back(allocate_uninitialized(size));
    }
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        ASSERT_NE(buffers[i], nullptr) << i;
        const std::size_t size = SIZES[i / 2];
        std::fill(buffers[i].get(), buffers[i].get() + size, static_cast<std::uint8_t>(i + 1));
    }
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        const std::size_t size = SIZES[i / 2];
        EXPECT_EQ(std::count(buffers[i].get(), buffers[i].get() + size, static_cast<std::uint8_t>(i + 1)),
                  static_cast<std::ptrdiff_t>(size))
            << "buffer " << i << " of " << size << " bytes was overwritten";
    }
}

}  // namespace
