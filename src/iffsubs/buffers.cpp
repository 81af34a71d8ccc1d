// Buffers: the heap for small ones, the system's pages for large ones.
#include "iffsubs.h"

#include <cstdlib>

#include "platform/platform.h"

namespace iffsubs {

void BufferRelease::operator()(std::uint8_t* buffer) const noexcept
{
    if (mapped_size != 0)
        platform::unmap_large_buffer(buffer, mapped_size);
    else
        std::free(buffer);
}

namespace {

// Images and output files this large come straight from the system, on
// large pages where it has them. They cost nothing until written, as pages
// never written are never touched. Under AddressSanitizer every buffer
// stays on the heap, where overruns are caught; in WebAssembly too, whose
// memory has no pages to map (a mapping there is the heap, zero-filled).
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr bool MAP_LARGE_BUFFERS = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MAP_LARGE_BUFFERS = false;
#else
constexpr bool MAP_LARGE_BUFFERS = true;
#endif
#else
constexpr bool MAP_LARGE_BUFFERS = true;
#endif
constexpr std::size_t LARGE_BUFFER = std::size_t{4} << 20;

Buffer mapped(std::size_t size)
{
    std::uint8_t* const buffer = platform::map_large_buffer(size);
    return Buffer(buffer, BufferRelease{buffer != nullptr ? size : 0});
}

}  // namespace

Buffer allocate_zeroed(std::size_t size)
{
    if (MAP_LARGE_BUFFERS && size >= LARGE_BUFFER)
        return mapped(size);
    // A zero size still gets a distinct non-null block.
    return Buffer(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
}

Buffer allocate_uninitialized(std::size_t size)
{
    if (MAP_LARGE_BUFFERS && size >= LARGE_BUFFER)
        return mapped(size);
    return Buffer(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
}

}  // namespace iffsubs
