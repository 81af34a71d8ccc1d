// The reader: an LBM file's bytes, already in memory, into an image
// (read_lbm, in iffsubs.h). Every chunk lookup rescans the FORM from the
// start of the file, so the chunks may come in any order. The lookups
// return FAILURE_NONE, or FAILURE_INVALID for a file that is not what they
// look for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failures.h"
#include "format.h"
#include "stream.h"

namespace iffsubs {

// FORM_TYPE_PBM, FORM_TYPE_ILBM or FORM_TYPE_ACBM, from "FORM" at the start
// of the file.
Failure read_form_type(InputStream& stream, FormType& type);
// Finds the chunk and hands back its size; the stream then stands at its
// first data byte.
Failure find_chunk(std::string_view id, InputStream& stream, std::uint32_t& size);
// Also refuses a BMHD that is not 20 bytes, and a zero Width or Height.
Failure read_bmhd(BitMapHeader& header, InputStream& stream);
// Fills the front of `palette`, at most `max_entries` entries.
Failure read_cmap(InputStream& stream, std::uint8_t* palette, std::size_t max_entries);
// The stream then stands at the first byte of the BODY data.
Failure find_body(InputStream& stream);
// The same for an ACBM's body, its ABIT chunk.
Failure find_abit(InputStream& stream);

// The Amiga display mode (CAMG), or 0 without one; the stream stays where
// it stands.
std::uint32_t display_mode(const InputStream& stream);
// Whether a display mode makes the planes hold-and-modify control bits and
// colour parts rather than palette indices.
bool hold_and_modify(std::uint32_t mode);

}  // namespace iffsubs
