// The reader: an LBM file's bytes, already in memory, into an image. Every
// chunk lookup rescans the FORM from the start of the file, so the chunks
// may come in any order. The lookups return FAILURE_NONE, or
// FAILURE_INVALID for a file that is not what they look for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "failures.h"
#include "format.h"
#include "stream.h"

// FORM_TYPE_PBM or FORM_TYPE_ILBM, from "FORM" at the start of the file.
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

struct LbmImage {
    ChunkyImage pixels;  // Width x Height
    Palette palette;     // PALETTE_SIZE bytes; entries the CMAP lacks are 0
    BitMapHeader header{};
};

// Reads an LBM file from its bytes (`read_failed`: reading the file stopped
// on an error after them). Returns FAILURE_NONE with `image` filled in, or
// FAILURE_INVALID, FAILURE_UNDECODABLE or FAILURE_TOO_WIDE (Width over
// `max_width`, found before the body is decoded). Prints nothing, but ends
// the process by an assertion when memory for the image runs out.
Failure read_lbm(std::span<const std::uint8_t> bytes, bool read_failed, std::size_t max_width, LbmImage& image);
