// Loaded into the program (LD_PRELOAD) by a test: every allocation of
// fewer than 512 bytes fails, larger ones are the C library's own. glibc
// lets malloc be replaced so, and names its own __libc_malloc and kin.
#include <cstddef>

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

namespace {
constexpr std::size_t SMALL = 512;
}

void* malloc(std::size_t size) { return size < SMALL ? nullptr : __libc_malloc(size); }

// A count and size whose product wraps are the C library's to refuse.
void* calloc(std::size_t count, std::size_t size)
{
    const bool small = size == 0 || (count < SMALL && count * size < SMALL);
    return small ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) { return size < SMALL ? nullptr : __libc_realloc(block, size); }
}
