// The run sequence: read, widen, write; with the files (center_file), and
// without them (center_bytes).
#include "driver.h"

#include <cstring>

namespace lbm640 {

using iffsubs::Failure;

namespace {

// The widened image of a decoded one, or a failed check: a width the reader
// should have refused, or no memory for it.
Failure widen(const std::uint8_t* pixels, const iffsubs::BitMapHeader& header, iffsubs::ChunkyImage& dst_image)
{
    if (header.Width > OUTPUT_WIDTH)
        return CHECK_FAILED("header.Width <= OUTPUT_WIDTH");
    dst_image = iffsubs::allocate_uninitialized(std::size_t{OUTPUT_WIDTH} * header.Height);
    if (dst_image == nullptr)
        return CHECK_FAILED("dst_image != 0");
    center_rows(pixels, header.Width, header.Height, dst_image.get());
    return iffsubs::FAILURE_NONE;
}

}  // namespace

// The margins come from each row's own edge pixels, so the widened picture
// looks like its edges carried on. An odd amount of padding puts the extra
// pixel on the right.
void center_rows(const std::uint8_t* source, std::size_t width, std::size_t height, std::uint8_t* destination)
{
    const std::size_t left = (OUTPUT_WIDTH - width) / 2;
    const std::size_t right = OUTPUT_WIDTH - width - left;
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* src = source + row * width;
        std::uint8_t* dst = destination + row * OUTPUT_WIDTH;
        std::memset(dst, src[0], left);
        std::memcpy(dst + left, src, width);
        std::memset(dst + left + width, src[width - 1], right);
    }
}

// The input is read whole and closed before the output is touched, which is
// what lets both names be the same file. The reader refuses an image wider
// than OUTPUT_WIDTH from its header, before decoding it.
int center_file(const char* input_name, const char* output_name)
{
    iffsubs::ChunkyImage image;
    iffsubs::Palette palette;
    iffsubs::BitMapHeader header{};
    iffsubs::load_lbm(input_name, &image, &palette, &header, OUTPUT_WIDTH);
    iffsubs::ChunkyImage dst_image;
    if (const Failure failure = widen(image.get(), header, dst_image); failure != iffsubs::FAILURE_NONE)
        iffsubs::assertion_failed(failure.check->condition, failure.check->file, failure.check->line);
    image.reset();  // not needed once widened: the output file takes its place
    header.Width = OUTPUT_WIDTH;
    iffsubs::save_lbm(output_name, dst_image.get(), palette.get(), header);
    return iffsubs::EXIT_STATUS_OK;
}

CenteredFile center_bytes(std::span<const std::uint8_t> input, bool read_failed)
{
    CenteredFile result;
    iffsubs::LbmImage image;
    iffsubs::ChunkyImage dst_image;
    result.failure = iffsubs::read_lbm(input, read_failed, OUTPUT_WIDTH, image);
    result.input_header = image.header;
    if (result.failure == iffsubs::FAILURE_NONE)
        result.failure = widen(image.pixels.get(), image.header, dst_image);
    if (result.failure != iffsubs::FAILURE_NONE)
        return result;
    image.pixels.reset();
    image.header.Width = OUTPUT_WIDTH;
    result.failure = iffsubs::build_pbm(dst_image.get(), image.palette.get(), image.header, result.file);
    return result;
}

iffsubs::FailureContext run_failure_context(const char* input_name) { return {input_name, 0, OUTPUT_WIDTH}; }

}  // namespace lbm640
