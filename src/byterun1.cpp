// ByteRun1: the row packer and unpacker.
#include "iffsubs.h"

#include <algorithm>
#include <bit>

// ---------------------------------------------------------------------------
// Packing
//
// The packer's choices fix the output files byte for byte, so it follows one
// exact recipe: one packet per window of at most 128 bytes, and every
// comparison reads the window followed by two zero bytes, never the source
// bytes behind the window. That look-ahead is why a window ending in zeros
// acts as if more zeros followed. The scans below read the source itself and
// apply the two zero bytes only at the window's last two positions; they
// test eight positions at a time where the host's byte order allows.

namespace {

constexpr bool WORD_SCAN = std::endian::native == std::endian::little;
constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

std::uint64_t load64(const std::uint8_t* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bit of every byte of `word` that is zero, exact up to and
// including the lowest zero byte (which is the only one used).
constexpr std::uint64_t zero_bytes(std::uint64_t word) { return (word - ONES) & ~word & HIGHS; }

std::size_t lowest_byte(std::uint64_t flags) { return static_cast<std::size_t>(std::countr_zero(flags)) / 8; }

// Length of a replicate packet: the run of window[0]. A run that stops inside
// the window ends at its last equal byte; a run that reaches the window's end
// covers it whole, whether or not the look-ahead zeros continue it.
std::size_t replicate_length(const std::uint8_t* window, std::size_t n)
{
    const std::uint8_t value = window[0];
    std::size_t p = 1;
    if constexpr (WORD_SCAN) {
        const std::uint64_t pattern = value * ONES;
        for (; p + 8 <= n; p += 8)
            if (const std::uint64_t differ = load64(window + p) ^ pattern; differ != 0)
                return p + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
    }
    while (p < n && window[p] == value)
        ++p;
    return std::min(p, n);
}

// Length of a literal packet: it ends in front of three equal bytes. It
// cannot end at 0, since window[0] differs from window[1].
std::size_t literal_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t p = 1;
    if constexpr (WORD_SCAN) {
        // Positions p..p+7 with their two followers, all inside the window.
        for (; p + 10 <= n; p += 8) {
            const std::uint64_t a = load64(window + p), b = load64(window + p + 1), c = load64(window + p + 2);
            if (const std::uint64_t triples = zero_bytes((a ^ b) | (b ^ c)); triples != 0)
                return p + lowest_byte(triples);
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
            std::memcpy(destination + packed, window, length);
            packed += length;
        }
        done += length;
    }
    return packed;
}

// ---------------------------------------------------------------------------
// Unpacking

namespace {

constexpr std::uint8_t MISSING_BYTE = 255;  // what the end of the input reads as

// A literal packet of `length` bytes, of which the first `wanted` are kept.
std::size_t copy_literal(InputStream& source, std::uint8_t* destination, std::size_t wanted,
                         std::size_t length)
{
    const std::span<const std::uint8_t> bytes = stream_take(source, length);
    const std::size_t kept = std::min(wanted, length);
    const std::size_t present = std::min(kept, bytes.size());
    std::memcpy(destination, bytes.data(), present);
    std::memset(destination + present, MISSING_BYTE, kept - present);
    return kept;
}

bool at_end(const InputStream& source) { return source.position >= source.bytes.size(); }

}  // namespace

void unpack_byterun1(InputStream& source, std::uint8_t* destination, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (at_end(source)) {
            // Every control byte from here reads as 255, a run of two 255s.
            [[maybe_unused]] const int past_end = stream_getc(source);  // sets the error indicator
            std::memset(destination + done, MISSING_BYTE, count - done);
            return;
        }
        const auto control = static_cast<std::int8_t>(static_cast<std::uint8_t>(stream_getc(source)));
        if (control >= 0) {
            done += copy_literal(source, destination + done, count - done, static_cast<std::size_t>(control) + 1);
        } else if (control != -128) {
            const auto byte = static_cast<std::uint8_t>(stream_getc(source));
            const std::size_t kept = std::min(static_cast<std::size_t>(1 - control), count - done);
            std::memset(destination + done, byte, kept);
            done += kept;
        }
    }
}
