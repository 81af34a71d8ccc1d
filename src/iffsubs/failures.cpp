// Failures: each one's line, stream and exit status in one table, the only
// two ways the module ends the process (a failure's line, an assertion), and
// the assertion's own line. The usage is the program's own (main.cpp).
#include "failures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "iffsubs.h"

namespace iffsubs {

namespace {

constexpr int EXIT_STATUS_CANNOT_OPEN = 5;
constexpr int EXIT_STATUS_ASSERTION = 255;
// Room for any assertion line the program's own checks make.
constexpr std::size_t ASSERTION_LINE_SIZE = 512;

// Makes a failure's line from its row's text and what the failure names.
using LineMaker = std::string (*)(const char* text, Failure failure, const FailureContext& context);

struct FailureRow {
    FailureKind kind;
    platform::StandardStream stream;
    int status;
    const char* text;
    LineMaker line;
};

std::string as_written(const char* text, Failure, const FailureContext&) { return text; }

// "name: reason", or only the reason for an empty name: the system's line
// for the file.
std::string system_error_line(const char*, Failure, const FailureContext& context)
{
    const char* const path = context.path;
    std::string line = path != nullptr && *path != '\0' ? std::string(path) + ": " : std::string();
    return line + std::strerror(context.error_number);
}

// `text` is a printf format taking the file's name and the width limit.
std::string with_name_and_limit(const char* text, Failure, const FailureContext& context)
{
    const int length = std::snprintf(nullptr, 0, text, context.path, context.max_width);
    std::string line(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(line.data(), line.size() + 1, text, context.path, context.max_width);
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

// The assertion line and its line end into `out`, which holds `size` bytes
// (at least 2); returns the length. A line too long for it is cut, its
// condition text never read past, and still ends its line.
std::size_t format_assertion(char* out, std::size_t size, const CheckSite& site)
{
    const int length = std::snprintf(out, size - 1, "Assertion failed: %s, file %s, line %d", site.condition,
                                     base_name(site.file), site.line);
    const std::size_t end = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), size - 2);
    out[end] = '\n';
    return end + 1;
}

std::string assertion_line(const char*, Failure failure, const FailureContext&)
{
    char text[ASSERTION_LINE_SIZE];
    return {text, format_assertion(text, sizeof text, *failure.check) - 1};
}

constexpr FailureRow FAILURES[] = {
    {FAILURE_CANNOT_OPEN, platform::StandardStream::error, EXIT_STATUS_CANNOT_OPEN, "", system_error_line},
    {FAILURE_INVALID, platform::StandardStream::error, EXIT_STATUS_FAILED, "Invalid : Form, Palette, or Body.",
     as_written},
    {FAILURE_UNDECODABLE, platform::StandardStream::error, EXIT_STATUS_FAILED, "Error decoding LBM.", as_written},
    {FAILURE_TOO_WIDE, platform::StandardStream::output, EXIT_STATUS_FAILED, "%s : Too wide to center, max = %zu",
     with_name_and_limit},
    {FAILURE_WRITING, platform::StandardStream::output, EXIT_STATUS_FAILED, "error writing : ", as_written},
    {FAILURE_CHECK, platform::StandardStream::error, EXIT_STATUS_ASSERTION, "", assertion_line},
};

const FailureRow& row_of(Failure failure)
{
    const FailureRow* found = nullptr;
    for (const FailureRow& row : FAILURES)
        if (row.kind == failure.kind && (failure.kind != FAILURE_CHECK || failure.check != nullptr))
            found = &row;
    LBM_ASSERT(found != nullptr, "found != NULL");
    return *found;
}

}  // namespace

std::string failure_text(Failure failure, const FailureContext& context)
{
    const FailureRow& row = row_of(failure);
    return row.line(row.text, failure, context);
}

platform::StandardStream failure_stream(Failure failure) { return row_of(failure).stream; }

int failure_status(Failure failure) { return row_of(failure).status; }

void end_with_failure(Failure failure, const FailureContext& context)
{
    if (failure.kind == FAILURE_CHECK && failure.check != nullptr)
        assertion_failed(failure.check->condition, failure.check->file, failure.check->line);
    platform::write_text(failure_stream(failure), failure_text(failure, context) + "\n");
    std::exit(failure_status(failure));  // flushes both streams
}

void assertion_failed(const char* condition, const char* file, int line)
{
    char text[ASSERTION_LINE_SIZE];
    const std::size_t length = format_assertion(text, sizeof text, {condition, file, line});
    platform::write_text(platform::StandardStream::error, {text, length});
    std::fflush(stderr);
    // Straight to the terminal, so it is seen even when both streams are
    // redirected.
    platform::tell_terminal("ABNORMAL TERMINATION\n");
    std::exit(EXIT_STATUS_ASSERTION);
}

void out_of_memory()
{
    // A report that needed memory itself would then fail plainly, not loop.
    std::set_new_handler(nullptr);
    assertion_failed("heap_block != NULL", __FILE__, __LINE__);
}

}  // namespace iffsubs
