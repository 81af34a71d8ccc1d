// Vertical word runs: the body of an ILBM with Compression 2, as Atari ST
// paint programs wrote it. The BODY holds one chunk per colour plane, in
// order: "VDAT", a big-endian 32-bit size, that many bytes of content, and
// a pad byte when the size is odd. A plane is Height plane rows of
// ((Width + 15) / 16) x 2 bytes, filled one big-endian 16-bit word at a
// time, column by column: word column 0 from the top row to the bottom row,
// then column 1, and so on.
//
// The content is a word c, then c - 2 command bytes (none when c < 2), then
// data words to the content's end. Each command byte, read as signed:
//   0      read a word n, then copy the next n words;
//   1      read a word n and a word w, then put w n times;
//   -n     copy the next n words;
//   n >= 2 read a word w, then put it n times.
// A byte past the content's end reads as 0xFF, so a word there as 0xFFFF.
// Once the plane is full the rest of its chunk is ignored, and plane bytes
// no command fills read as MISSING_BYTE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "failures.h"
#include "format.h"
#include "stream.h"

namespace iffsubs {

// Decodes `rows` (Height) rows from the plane chunks at the stream's
// position. A chunk that is not VDAT, or whose identifier and size the file
// cannot hold, ends the body: that plane and the later ones read as
// MISSING_BYTE. A mask plane's chunk is never read. Returns
// FAILURE_UNDECODABLE when the planes' buffer cannot be had or a read
// reached past the bytes of a failed read, else FAILURE_NONE.
Failure decode_vertical_runs(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows, InputStream& stream);

}  // namespace iffsubs
