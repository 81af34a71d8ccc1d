// The writer: a PBM FORM with BMHD, CMAP and BODY, rows packed with
// ByteRun1, assembled whole in memory with its sizes known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "failures.h"
#include "format.h"

// Offsets of the file the writer makes when it writes a CMAP.
inline constexpr std::size_t PBM_BMHD_END = FORM_HEADER_SIZE + CHUNK_HEADER_SIZE + BMHD_SIZE;
inline constexpr std::size_t PBM_BODY_DATA = PBM_BMHD_END + CHUNK_HEADER_SIZE + PALETTE_SIZE + CHUNK_HEADER_SIZE;

struct PbmFile {
    Buffer bytes;
    std::size_t size = 0;
    std::span<const std::uint8_t> view() const { return {bytes.get(), size}; }
};

// Builds the whole FORM in memory, its sizes filled in. Only Width and
// Height are taken from `header`; `palette` may be null (no CMAP). Returns
// FAILURE_NONE, or FAILURE_WRITING for a file larger than a FORM can say.
Failure build_pbm(const std::uint8_t* pixels, const std::uint8_t* palette, const BitMapHeader& header, PbmFile& file);
