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

namespace {

constexpr int EXIT_STATUS_CANNOT_OPEN = 5;
constexpr int EXIT_STATUS_ASSERTION = 255;

// Makes a failure's line from its row's text and what the failure names.
using LineMaker = std::string (*)(const char* text, const FailureContext& context);

struct FailureRow {
    Failure failure;
    StandardStream stream;
    int status;
    const char* text;
    LineMaker line;
};

std::string as_written(const char* text, const FailureContext&) { return text; }

// "name: reason", or only the reason for an empty name: the system's line
// for the file.
std::string system_error_line(const char*, const FailureContext& context)
{
    const char* const path = context.path;
    std::string line = path != nullptr && *path != '\0' ? std::string(path) + ": " : std::string();
    return line + std::strerror(context.error_number);
}

// `text` is a printf format taking the file's name and the width limit.
std::string with_name_and_limit(const char* text, const FailureContext& context)
{
    const int length = std::snprintf(nullptr, 0, text, context.path, context.max_width);
    std::string line(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(line.data(), line.size() + 1, text, context.path, context.max_width);
    return line;
}

constexpr FailureRow FAILURES[] = {
    {FAILURE_CANNOT_OPEN, StandardStream::error, EXIT_STATUS_CANNOT_OPEN, "", system_error_line},
    {FAILURE_INVALID, StandardStream::error, EXIT_STATUS_FAILED, "Invalid : Form, Palette, or Body.", as_written},
    {FAILURE_UNDECODABLE, StandardStream::error, EXIT_STATUS_FAILED, "Error decoding LBM.", as_written},
    {FAILURE_TOO_WIDE, StandardStream::output, EXIT_STATUS_FAILED, "%s : Too wide to center, max = %zu",
     with_name_and_limit},
    {FAILURE_WRITING, StandardStream::output, EXIT_STATUS_FAILED, "error writing : ", as_written},
};

const FailureRow& row_of(Failure failure)
{
    const FailureRow* found = nullptr;
    for (const FailureRow& row : FAILURES)
        if (row.failure == failure)
            found = &row;
    LBM_ASSERT(found != NULL);
    return *found;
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
    return row.line(row.text, context);
}

StandardStream failure_stream(Failure failure) { return row_of(failure).stream; }

int failure_status(Failure failure) { return row_of(failure).status; }

void end_with_failure(Failure failure, const FailureContext& context)
{
    write_text(failure_stream(failure), failure_text(failure, context) + "\n");
    std::exit(failure_status(failure));  // flushes both streams
}

void assertion_failed(const char* condition, const char* file, int line)
{
    // Made on the stack: the assertion may be reporting that memory ran out.
    char text[512];
    const int length =
        std::snprintf(text, sizeof text, "Assertion failed: %s, file %s, line %d\n", condition, base_name(file), line);
    write_text(StandardStream::error,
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
