// Contiguous planes: the body of an ACBM (Amiga contiguous bitmap). Its
// ABIT chunk holds whole planes one after another, plane 0 first, each
// Height plane rows of ((Width + 15) / 16) x 2 bytes, never packed, whatever
// Compression says; a mask plane, if any, would follow them unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "failures.h"
#include "format.h"
#include "stream.h"

namespace iffsubs {

// Decodes `rows` (Height) rows from the ABIT data at the stream's position.
// Bytes past the end of the data read as MISSING_BYTE. Returns
// FAILURE_UNDECODABLE when the planes' buffer cannot be had or a read
// reached past the bytes of a failed read, else FAILURE_NONE.
Failure decode_contiguous_planes(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                                 InputStream& stream);

}  // namespace iffsubs
