// ByteRun1, the row codec of LBM bodies. A packed row is a run of packets,
// each led by a signed control byte c: 0..127 copies the next c + 1 bytes,
// -127..-1 repeats the next byte 1 - c times, -128 is a no-op. Every row (or
// plane row) is packed on its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream.h"

namespace iffsubs {

// A packet never emits more than twice the bytes it covers, so this bounds
// the packed length of a row of `count` bytes.
constexpr std::size_t byterun1_worst_case(std::size_t count) { return 2 * count; }

// Packs `count` bytes of `source` into `destination`, which must hold
// byterun1_worst_case(count) bytes. Returns the packed length.
std::size_t pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count);

// Unpacks exactly `count` bytes from the stream into `destination`. Past the
// end of the stream every byte reads as MISSING_BYTE (so a missing control
// byte is a replicate packet of it). A packet that runs past `count` is
// still consumed whole (the next row starts after it) but its surplus bytes
// are dropped.
void unpack_byterun1(InputStream& source, std::uint8_t* destination, std::size_t count);
// The same for `rows` rows of `count` bytes, each packed on its own, placed
// one after the other: what that many calls would do, in one. `slack`: how
// many bytes behind the rows the unpacker may write, as scratch; with
// UNPACK_SLACK of them, it takes the fastest way to the last row's end.
void unpack_byterun1_rows(InputStream& source, std::uint8_t* destination, std::size_t count, std::size_t rows,
                          std::size_t slack = 0);
// A whole packet and a sixteen-byte move behind it.
inline constexpr std::size_t UNPACK_SLACK = 128 + 16;

}  // namespace iffsubs
