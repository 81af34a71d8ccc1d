// ByteRun1: the row packer and unpacker.
#include "byterun1.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "short_moves.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iffsubs {

namespace {

// One packet covers at most this many row bytes.
constexpr std::size_t BYTERUN1_MAX_PACKET = 128;

constexpr bool WORD_SCAN = std::endian::native == std::endian::little;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

}  // namespace

// ---------------------------------------------------------------------------
// Packing
//
// The packer's choices fix the output files byte for byte, so it follows one
// exact recipe: one packet per window of at most 128 bytes, and every
// comparison reads the window followed by two zero bytes, never the source
// bytes behind the window. That look-ahead is why a window ending in zeros
// acts as if more zeros followed. The scans below read the source itself and
// apply the two zero bytes only at the window's last two positions; they
// test sixteen positions at a time with SSE2, else eight where the host's
// byte order allows.

namespace {

// The high bit of every byte of `word` that is zero, exact up to and
// including the lowest zero byte (which is the only one used).
constexpr std::uint64_t zero_bytes(std::uint64_t word) { return (word - ONES) & ~word & HIGHS; }

// The index of the lowest byte of `word` that is not zero.
std::size_t lowest_byte_set(std::uint64_t word) { return static_cast<std::size_t>(std::countr_zero(word)) / 8; }

// Length of a replicate packet: the run of window[0]. A run that stops inside
// the window ends at its last equal byte; a run that reaches the window's end
// covers it whole, whether or not the look-ahead zeros continue it.
std::size_t replicate_length(const std::uint8_t* window, std::size_t n)
{
    const std::uint8_t value = window[0];
    if constexpr (WORD_SCAN) {
        if (n > 8) {
            const std::uint64_t pattern = value * ONES;
            // Most runs are short: the first word usually ends them.
            if (const std::uint64_t differ = load64(window + 1) ^ pattern; differ != 0)
                return 1 + lowest_byte_set(differ);
            std::size_t p = 9;
#if defined(__SSE2__)
            const __m128i broadcast = _mm_set1_epi8(static_cast<char>(value));
            for (; p + 16 <= n; p += 16) {
                const auto equal =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load128(window + p), broadcast)));
                if (equal != 0xFFFFu)
                    return p + static_cast<std::size_t>(std::countr_one(equal));
            }
#else
            for (; p + 16 <= n; p += 16) {
                const std::uint64_t a = load64(window + p) ^ pattern, b = load64(window + p + 8) ^ pattern;
                if ((a | b) != 0)
                    return p + (a != 0 ? lowest_byte_set(a) : 8 + lowest_byte_set(b));
            }
#endif
            if (p + 8 <= n) {
                if (const std::uint64_t differ = load64(window + p) ^ pattern; differ != 0)
                    return p + lowest_byte_set(differ);
                p += 8;
            }
            // The last few bytes as one word ending at the window's end; the
            // bytes it shares with the words before are known to be equal.
            if (p < n) {
                if (const std::uint64_t differ = load64(window + n - 8) ^ pattern; differ != 0)
                    return n - 8 + lowest_byte_set(differ);
            }
            return n;
        }
    }
    std::size_t p = 1;
    while (p < n && window[p] == value)
        ++p;
    return p;
}

// Length of a literal packet: it ends in front of three equal bytes. It
// cannot end at 0, since window[0] differs from window[1].
std::size_t literal_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t p = 1;
#if defined(__SSE2__)
    // Positions p..p+15 with their two followers, all inside the window.
    for (; p + 18 <= n; p += 16) {
        const __m128i a = load128(window + p), b = load128(window + p + 1), c = load128(window + p + 2);
        const auto triples =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c))));
        if (triples != 0)
            return p + static_cast<std::size_t>(std::countr_zero(triples));
    }
#endif
    if constexpr (WORD_SCAN) {
        // Positions p..p+7 with their two followers, all inside the window.
        for (; p + 10 <= n; p += 8) {
            const std::uint64_t a = load64(window + p), b = load64(window + p + 1), c = load64(window + p + 2);
            if (const std::uint64_t triples = zero_bytes((a ^ b) | (b ^ c)); triples != 0)
                return p + lowest_byte_set(triples);
        }
    }
    for (; p + 2 < n; ++p)
        if (window[p] == window[p + 1] && window[p + 1] == window[p + 2])
            return p;
    // The last two positions compare with the look-ahead zeros.
    if (p + 2 == n) {
        if (window[p] == 0 && window[p + 1] == 0)
            return p;
        ++p;
    }
    if (p + 1 == n && window[p] == 0)
        return p;
    return n;
}

}  // namespace

std::size_t pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count)
{
    std::size_t packed = 0;
    for (std::size_t done = 0; done < count;) {
        const std::uint8_t* window = source + done;
        const std::size_t n = std::min(BYTERUN1_MAX_PACKET, count - done);
        const std::uint8_t second = n > 1 ? window[1] : 0;  // a one-byte window looks at a zero
        std::size_t length;
        if (window[0] == second) {
            length = replicate_length(window, n);
            destination[packed++] = static_cast<std::uint8_t>(1 - static_cast<int>(length));
            destination[packed++] = window[0];
        } else {
            length = literal_length(window, n);
            destination[packed++] = static_cast<std::uint8_t>(length - 1);
            copy_bytes(destination + packed, window, length);
            packed += length;
        }
        done += length;
    }
    return packed;
}

// ---------------------------------------------------------------------------
// Unpacking
//
// Works on the stream's bytes directly; the end of the bytes is checked once
// per packet. Past the end every byte reads as 255, so a missing control byte
// is a replicate packet of 255 and the rest of the row is filled at once.

namespace {

// Where unpacking stands: the next packed byte and the next row byte.
struct UnpackPosition {
    std::size_t in;
    std::size_t done;
};

// A short packet is moved as whole words, which may write past its end: the
// words are taken only where the data and the row have room for them, and
// what they write past the packet the next packets overwrite.
constexpr std::size_t WORD = 8;

// The common case: packets that lie wholly inside both the data and the
// row. Stops in front of the first packet that does not.
[[gnu::always_inline]] inline UnpackPosition unpack_whole_packets(const std::uint8_t* data, std::size_t size,
                                                                  std::uint8_t* destination, std::size_t count,
                                                                  UnpackPosition at)
{
    while (at.done < count && at.in < size) {
        const auto control = static_cast<std::int8_t>(data[at.in]);
        const std::size_t room = count - at.done;
        std::uint8_t* to = destination + at.done;
        if (control >= 0) {
            const auto length = static_cast<std::size_t>(control) + 1;
            const std::size_t left = size - at.in - 1;
            if (length > room || length > left)
                break;
            if (length <= WORD && room >= WORD && left >= WORD)
                std::memcpy(to, data + at.in + 1, WORD);
            else
                copy_bytes(to, data + at.in + 1, length);
            at.in += 1 + length;
            at.done += length;
        } else if (control != -128) {
            const auto length = static_cast<std::size_t>(1 - control);
            if (length > room || size - at.in < 2)
                break;
            const std::uint64_t word = data[at.in + 1] * ONES;
            if (length <= 2 * WORD && room >= 2 * WORD) {
                std::memcpy(to, &word, WORD);
                std::memcpy(to + WORD, &word, WORD);
            } else {
                fill_bytes(to, data[at.in + 1], length);
            }
            at.in += 2;
            at.done += length;
        } else {
            ++at.in;
        }
    }
    return at;
}

// One row: whole packets first, then what is left with every check: a
// packet cut short by the end of the data, the end of the data itself, or a
// packet that runs past the row. Returns where the next row's data starts;
// `past_end` is set when the row read past the end of the data.
[[gnu::always_inline]] inline std::size_t unpack_row(const std::uint8_t* data, std::size_t size, std::size_t in,
                                                     std::uint8_t* destination, std::size_t count, bool& past_end)
{
    const UnpackPosition whole = unpack_whole_packets(data, size, destination, count, {in, 0});
    in = whole.in;
    std::size_t done = whole.done;
    while (done < count) {
        if (in == size) {
            fill_bytes(destination + done, MISSING_BYTE, count - done);
            past_end = true;
            break;
        }
        const auto control = static_cast<std::int8_t>(data[in++]);
        if (control >= 0) {
            const std::size_t length = static_cast<std::size_t>(control) + 1;
            const std::size_t present = std::min(length, size - in);
            const std::size_t kept = std::min(length, count - done);
            copy_bytes(destination + done, data + in, std::min(kept, present));
            if (present < kept)
                fill_bytes(destination + done + present, MISSING_BYTE, kept - present);
            past_end = past_end || present < length;
            in += present;
            done += kept;
        } else if (control != -128) {
            const std::size_t kept = std::min(static_cast<std::size_t>(1 - control), count - done);
            past_end = past_end || in == size;
            fill_bytes(destination + done, in < size ? data[in++] : MISSING_BYTE, kept);
            done += kept;
        }
    }
    return in;
}

}  // namespace

void unpack_byterun1_rows(InputStream& source, std::uint8_t* destination, std::size_t count, std::size_t rows)
{
    const std::span<const std::uint8_t> data = stream_rest(source);
    std::size_t in = 0;
    bool past_end = false;
    for (std::size_t row = 0; row < rows; ++row)
        in = unpack_row(data.data(), data.size(), in, destination + row * count, count, past_end);
    stream_skip(source, in, past_end);
}

void unpack_byterun1(InputStream& source, std::uint8_t* destination, std::size_t count)
{
    unpack_byterun1_rows(source, destination, count, 1);
}

}  // namespace iffsubs
