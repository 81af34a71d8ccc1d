// Short moves: copies and fills of a few to a few hundred bytes, as packets
// and runs are, done in place with a few word or vector moves. A library
// call, or the string instruction a compiler puts in its place, costs more
// to start than such a move costs. (GCC turns the byte loops here back into
// library calls unless told not to: -fno-tree-loop-distribute-patterns.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iffsubs {

inline constexpr std::uint64_t ONES = 0x0101010101010101u;

inline std::uint64_t load64(const std::uint8_t* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

#if defined(__SSE2__)
inline __m128i load128(const std::uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
#endif

// Sixteen bytes from `from` to `to`, which do not overlap: the one move of
// a short packet where the bytes behind it may be written too.
[[gnu::always_inline]] inline void copy_sixteen(std::uint8_t* to, const std::uint8_t* from)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), load128(from));
#else
    const std::uint64_t first = load64(from), second = load64(from + 8);
    std::memcpy(to, &first, 8);
    std::memcpy(to + 8, &second, 8);
#endif
}

// `n` bytes from `from` to `to`, which do not overlap.
[[gnu::always_inline]] inline void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        // Sixteen bytes at a time; the last move ends at n exactly.
        for (std::size_t i = 0; i + 16 < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), load128(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), load128(from + n - 16));
        return;
    }
#endif
    if (n >= 8) {
        // Eight bytes at a time; the last move ends at n exactly.
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            const std::uint64_t word = load64(from + i);
            std::memcpy(to + i, &word, 8);
        }
        const std::uint64_t last = load64(from + n - 8);
        std::memcpy(to + n - 8, &last, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

// `n` bytes of `value` at `to`.
[[gnu::always_inline]] inline void fill_bytes(std::uint8_t* to, std::uint8_t value, std::size_t n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i bytes = _mm_set1_epi8(static_cast<char>(value));
        for (std::size_t i = 0; i + 16 < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), bytes);
        return;
    }
#endif
    if (n >= 8) {
        const std::uint64_t word = value * ONES;
        for (std::size_t i = 0; i + 8 < n; i += 8)
            std::memcpy(to + i, &word, 8);
        std::memcpy(to + n - 8, &word, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = value;
    }
}

}  // namespace iffsubs
