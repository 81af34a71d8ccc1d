// lbm640 as a WebAssembly module, for the browser page: the program's run
// sequence on bytes in memory (no files, nothing printed), a picture's
// preview and the reason for a refusal. One call at a time; each call's
// results stay until the next call of its kind, and JavaScript reads them
// through the functions below.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver.h"
#include "iffsubs/embedding.h"
#include "iffsubs/iffsubs.h"

namespace {

// The run's result: the output file, or the failure's line as the program
// prints it, its stream and its status, with the reason in words.
struct Run {
    lbm640::CenteredFile centered;
    int status = 0;
    int stream = 0;
    std::string message;
    std::string reason;
};

// The last picture read for showing.
struct Preview {
    iffsubs::LbmImage image;
    iffsubs::Failure failure;
};

Run run;
Preview preview;

// The stream as the page reports it: 1 for standard output, 2 for standard
// error, as their descriptors are numbered.
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

}  // namespace

extern "C" {

// Centers `size` bytes, an input file named `name` (the name its failure's
// line gives). Returns the status the program would end with.
int lbm640_center(const std::uint8_t* input, std::size_t size, const char* name)
{
    run = Run{};
    run.centered = lbm640::center_bytes({input, size}, false);
    const iffsubs::Failure failure = run.centered.failure;
    if (failure == iffsubs::FAILURE_NONE)
        return iffsubs::EXIT_STATUS_OK;
    run.status = iffsubs::failure_status(failure);
    run.stream =
        iffsubs::failure_stream(failure) == platform::StandardStream::output ? STANDARD_OUTPUT : STANDARD_ERROR;
    run.message = iffsubs::failure_text(failure, lbm640::run_failure_context(name));
    run.reason = iffsubs::refusal_reason({input, size}, failure, lbm640::OUTPUT_WIDTH);
    return run.status;
}

const std::uint8_t* lbm640_output() { return run.centered.file.bytes.get(); }
std::size_t lbm640_output_size() { return run.centered.file.size; }
const char* lbm640_message() { return run.message.c_str(); }
int lbm640_message_stream() { return run.stream; }
const char* lbm640_reason() { return run.reason.c_str(); }
// The input's size as its header gives it, 0 when it has none.
int lbm640_input_width() { return run.centered.input_header.Width; }
int lbm640_input_height() { return run.centered.input_header.Height; }

// Reads a picture, input or output, for showing. Returns 0 when it reads.
int lbm640_preview(const std::uint8_t* bytes, std::size_t size)
{
    preview = Preview{};
    preview.failure = iffsubs::read_lbm({bytes, size}, false, iffsubs::ANY_WIDTH, preview.image);
    return preview.failure == iffsubs::FAILURE_NONE ? 0 : 1;
}

int lbm640_preview_width() { return preview.image.header.Width; }
int lbm640_preview_height() { return preview.image.header.Height; }
const std::uint8_t* lbm640_preview_pixels() { return preview.image.pixels.get(); }
const std::uint8_t* lbm640_preview_palette() { return preview.image.palette.get(); }

// Gives back the memory of the last run and preview.
void lbm640_release()
{
    run = Run{};
    preview = Preview{};
}
}
