// Failures: what went wrong, as a value, from wherever it was found up to
// the caller that reports it. What holds:
//
// - Every function of the module that can fail returns a Failure and passes
//   out what it makes beside it; nothing else signals a failure (no null
//   result, no flag, no exception). Memory that cannot be had is a Failure
//   too: FAILURE_UNDECODABLE for a decoder's own buffers, a failed check
//   (FAILURE_CHECK) for the image, the palette and the output file.
// - load_lbm and save_lbm alone turn a Failure into its line and end the
//   process (end_with_failure). Above the module the driver may end only
//   through a check of its own (LBM_ASSERT, or assertion_failed with a
//   failed check it was handed).
// - A caller that must not end asks failure_text, failure_stream and
//   failure_status for what the program would have printed and returned.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace iffsubs {

enum FailureKind : int {
    FAILURE_NONE = 0,
    FAILURE_CANNOT_OPEN,  // the input or output cannot be opened or created
    FAILURE_INVALID,      // not a PBM, ILBM or ACBM FORM with BMHD, CMAP and its body chunk
    FAILURE_UNDECODABLE,  // not 1 to 8 planes, hold-and-modify, or a read error in the body
    FAILURE_TOO_WIDE,     // wider than the caller can take
    FAILURE_WRITING,      // the output was not written whole
    FAILURE_CHECK,        // an internal check failed: the assertion line
};

// A check of the program's own: the condition as its assertion line prints
// it, and the source file and line the line names. The printed condition
// is output that scripts may match, so it is written out, not taken from
// the expression checked: renaming a variable or checking a tighter bound
// leaves it as it was.
struct CheckSite {
    const char* condition;
    const char* file;
    int line;
};

struct Failure {
    FailureKind kind = FAILURE_NONE;
    const CheckSite* check = nullptr;  // which check failed, for FAILURE_CHECK

    constexpr Failure() = default;
    constexpr Failure(FailureKind failure_kind) : kind(failure_kind) {}  // NOLINT: a kind is a failure
    constexpr explicit Failure(const CheckSite* site) : kind(FAILURE_CHECK), check(site) {}
    friend constexpr bool operator==(const Failure&, const Failure&) = default;
};

// The failed check `condition_text` as a value, naming this file and line.
#define CHECK_FAILED(condition_text)                                                                                   \
    ([] {                                                                                                              \
        static constexpr ::iffsubs::CheckSite site{condition_text, __FILE__, __LINE__};                                \
        return ::iffsubs::Failure(&site);                                                                              \
    }())

// Ends the process through the assertion when `condition` does not hold,
// printing `condition_text` for it.
#define LBM_ASSERT(condition, condition_text)                                                                          \
    ((condition) ? static_cast<void>(0) : ::iffsubs::assertion_failed(condition_text, __FILE__, __LINE__))

// What a failure's line names: `path` is the file concerned,
// `error_number` the system's error for FAILURE_CANNOT_OPEN, and
// `max_width` the limit for FAILURE_TOO_WIDE.
struct FailureContext {
    const char* path = "";
    int error_number = 0;
    std::size_t max_width = 0;
};

std::string failure_text(Failure failure, const FailureContext& context);  // without the line end
platform::StandardStream failure_stream(Failure failure);
int failure_status(Failure failure);

// Prints the failure's line and ends the process with its status; a failed
// check ends as the assertion does. Only load_lbm and save_lbm call this.
[[noreturn]] void end_with_failure(Failure failure, const FailureContext& context);

// Prints the assertion line ("Assertion failed: CONDITION, file FILE, line
// N", the file without its folders) on standard error and "ABNORMAL
// TERMINATION" on the terminal, then ends the process with status 255. The
// line is made on the stack: it may be reporting that memory ran out.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

// For std::set_new_handler: names and messages take their memory from the
// C++ runtime, and running out of it ends the run through the assertion
// like any other allocation, not with the runtime's abort.
[[noreturn]] void out_of_memory();

}  // namespace iffsubs
