// The run sequence: read, widen, write.
#include "driver.h"

#include <algorithm>
#include <cstring>

#include "iffsubs/iffsubs.h"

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
    ChunkyImage image;
    Palette palette;
    BitMapHeader header{};
    load_lbm(input_name, &image, &palette, &header, OUTPUT_WIDTH);
    LBM_ASSERT(header.Width <= OUTPUT_WIDTH);

    const ChunkyImage dst_image = allocate_uninitialized(std::size_t{OUTPUT_WIDTH} * header.Height);
    LBM_ASSERT(dst_image != 0);
    center_rows(image.get(), header.Width, header.Height, dst_image.get());
    image.reset();  // not needed once widened: the output file takes its place
    header.Width = OUTPUT_WIDTH;
    save_lbm(output_name, dst_image.get(), palette.get(), header);
    return EXIT_STATUS_OK;
}
