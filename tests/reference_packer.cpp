/*
 * Packs bytes with ByteRun1 as a plain reference. Each pass copies up to 128 source bytes into a
 * window padded with two zero bytes. It then writes either a replicate packet (header 1 minus
 * length, then the byte) or a literal packet (header length minus 1, then the bytes). It returns
 * the packed size, which the caller's destination must have room for.
 */
#include "reference_packer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t MAX_PACKET = 128;
constexpr std::size_t LOOKAHEAD = 2;

// Counts the run of equal bytes at the window's start, capped at n. For 5 5 7 it returns 2, which
// gives header 0xFF.
std::size_t replicate_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t length = 0;
    while (length != n && window[length] == window[length + 1])
        ++length;
    return length != n ? length + 1 : length;
}

// Stops before the first three equal bytes in a row, so any run of three or more is left for a
// replicate packet.
std::size_t literal_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t length = 0;
    while (length != n && !(window[length] == window[length + 1] && window[length + 1] == window[length + 2]))
        ++length;
    return length;
}

}  // namespace

std::size_t reference_pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count)
{
    std::uint8_t window[MAX_PACKET + LOOKAHEAD];
    std::size_t packed = 0;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(MAX_PACKET, count - done);
        std::memcpy(window, source + done, n);
        // The two zero lookahead bytes let the pair and triple checks read past n without leaving
        // the window.
        window[n] = 0;
        window[n + 1] = 0;
        std::size_t length;
        if (window[0] == window[1]) {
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
