// Failures: every message, its stream and its exit status in one table, and
// the only two ways the module ends the process.
#include "iffsubs.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <new>

#include "platform.h"

namespace {

struct FailureRow {
    Failure failure;
    ReportStream stream;
    int status;
    const char* text;  // a printf format for FAILURE_TOO_WIDE
};

// FAILURE_CANNOT_OPEN has no fixed text: it is the system's line for the file.
constexpr FailureRow FAILURES[] = {
    {FAILURE_CANNOT_OPEN, ReportStream::standard_error, EXIT_STATUS_CANNOT_OPEN, ""},
    {FAILURE_INVALID, ReportStream::standard_error, EXIT_STATUS_FAILED, "Invalid : Form, Palette, or Body."},
    {FAILURE_UNDECODABLE, ReportStream::standard_error, EXIT_STATUS_FAILED, "Error decoding LBM."},
    {FAILURE_TOO_WIDE, ReportStream::standard_output, EXIT_STATUS_FAILED, "%s : Too wide to center, max = %zu"},
    {FAILURE_WRITING, ReportStream::standard_output, EXIT_STATUS_FAILED, "error writing : "},
};

const FailureRow& row_of(Failure failure)
{
    for (const FailureRow& row : FAILURES)
        if (row.failure == failure)
            return row;
    LBM_ASSERT(failure != FAILURE_NONE);
    return FAILURES[std::size(FAILURES) - 1];
}

// "name: reason", or only the reason for an empty name.
std::string system_error_line(const char* path, int error_number)
{
    std::string line = path != nullptr && *path != '\0' ? std::string(path) + ": " : std::string();
    return line + std::strerror(error_number);
}

std::string too_wide_line(const char* format, const FailureContext& context)
{
    const int length = std::snprintf(nullptr, 0, format, context.path, context.max_width);
    std::string line(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(line.data(), line.size() + 1, format, context.path, context.max_width);
    return line;
}

// Either separator: the file name is the same on every host.
const char* base_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

}  // namespace

std::string failure_text(Failure failure, const FailureContext& context)
{
    const FailureRow& row = row_of(failure);
    switch (failure) {
    case FAILURE_CANNOT_OPEN: return system_error_line(context.path, context.error_number);
    case FAILURE_TOO_WIDE: return too_wide_line(row.text, context);
    default: return row.text;
    }
}

ReportStream failure_stream(Failure failure) { return row_of(failure).stream; }

int failure_status(Failure failure) { return row_of(failure).status; }

void report_line(ReportStream stream, std::string_view text)
{
    std::string line(text);
    line += '\n';
    write_report(stream, line);
}

void end_with_failure(Failure failure, const FailureContext& context)
{
    report_line(failure_stream(failure), failure_text(failure, context));
    std::exit(failure_status(failure));  // flushes both streams
}

void assertion_failed(const char* condition, const char* file, int line)
{
    // Made on the stack: the assertion may be reporting that memory ran out.
    char text[512];
    const int length =
        std::snprintf(text, sizeof text, "Assertion failed: %s, file %s, line %d\n", condition, base_name(file), line);
    write_report(ReportStream::standard_error,
                 {text, length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof text - 1)});
    std::fflush(stderr);
    // Straight to the terminal, so it is seen even when both streams are
    // redirected.
    tell_terminal("ABNORMAL TERMINATION\n");
    std::exit(EXIT_STATUS_ASSERTION);
}

void out_of_memory()
{
    // A report that needed memory itself would then fail plainly, not loop.
    std::set_new_handler(nullptr);
    assertion_failed("heap_block != NULL", __FILE__, __LINE__);
}
