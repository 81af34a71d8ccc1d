// For programs that embed the module rather than run lbm640 (the browser
// page): what they need beyond the face, iffsubs.h, which stays what the
// driver needs. A preview is read_lbm with ANY_WIDTH, on an input file or
// on an output file read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "iffsubs.h"

namespace iffsubs {

// Why read_lbm, reading `bytes` with `max_width`, gave `failure`, in a
// sentence for someone who has never read the format's description: found
// by reading the file's header the way read_lbm does, step by step. Empty
// for FAILURE_NONE.
std::string refusal_reason(std::span<const std::uint8_t> bytes, Failure failure, std::size_t max_width);

}  // namespace iffsubs
