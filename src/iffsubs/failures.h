// Failures: what went wrong, as a value, from wherever it was found up to
// load_lbm and save_lbm, which alone turn one into its line and status.
// Every function of the module that can fail returns a Failure, and passes
// out what it makes beside it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

enum Failure : int {
    FAILURE_NONE = 0,
    FAILURE_CANNOT_OPEN,  // the input or output cannot be opened or created
    FAILURE_INVALID,      // not a PBM or ILBM FORM with BMHD, CMAP and BODY
    FAILURE_UNDECODABLE,  // not 8 planes, hold-and-modify, or a read error in the body
    FAILURE_TOO_WIDE,     // wider than the caller can take
    FAILURE_WRITING,      // the output was not written whole
};

// What a failure's line names: `path` is the file concerned,
// `error_number` the system's error for FAILURE_CANNOT_OPEN, and
// `max_width` the limit for FAILURE_TOO_WIDE.
struct FailureContext {
    const char* path = "";
    int error_number = 0;
    std::size_t max_width = 0;
};

std::string failure_text(Failure failure, const FailureContext& context);  // without the line end
StandardStream failure_stream(Failure failure);
int failure_status(Failure failure);

// Prints the failure's line and ends the process with its status. Only
// load_lbm and save_lbm call this.
[[noreturn]] void end_with_failure(Failure failure, const FailureContext& context);
