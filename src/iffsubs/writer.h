// The writer: a PBM FORM with BMHD, CMAP and BODY, rows packed with
// ByteRun1, assembled whole in memory with its sizes known (build_pbm, in
// iffsubs.h).
#pragma once

#include <cstddef>

#include "format.h"

namespace iffsubs {

// Where the packed rows start in a file the writer makes with a CMAP: the
// FORM header, then the BMHD, CMAP and BODY chunk headers and the data of
// the first two.
inline constexpr std::size_t PBM_BODY_DATA =
    FORM_HEADER_SIZE + CHUNK_HEADER_SIZE + BMHD_SIZE + CHUNK_HEADER_SIZE + PALETTE_SIZE + CHUNK_HEADER_SIZE;

}  // namespace iffsubs
