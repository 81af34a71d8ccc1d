// Format records: byte order and buffers.
#include "iffsubs.h"

#include <utility>

#include "platform.h"

void swap_bytes(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < count / 2; ++i)
        std::swap(bytes[i], bytes[count - 1 - i]);
}

void store_be32(std::uint8_t* bytes, std::uint32_t value)
{
    store_be16(bytes, value >> 16);
    store_be16(bytes + 2, value);
}

void store_be16(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}

namespace {

// Images and output files this large are worth large pages.
constexpr std::size_t LARGE_BUFFER = std::size_t{4} << 20;

Buffer advised(void* block, std::size_t size)
{
    if (block != nullptr && size >= LARGE_BUFFER)
        advise_large_buffer(block, size);
    return Buffer(static_cast<std::uint8_t*>(block));
}

}  // namespace

Buffer allocate_zeroed(std::size_t size)
{
    // calloc leaves large blocks to the kernel's zero pages, so a big image
    // costs nothing until its rows are decoded. A zero size still gets a
    // distinct non-null block.
    return advised(std::calloc(size == 0 ? 1 : size, 1), size);
}

Buffer allocate_uninitialized(std::size_t size)
{
    return advised(std::malloc(size == 0 ? 1 : size), size);
}
