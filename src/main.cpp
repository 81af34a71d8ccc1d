// lbm640: widens a 256-colour LBM image to 640 pixels by centering it, each
// row padded with copies of its own edge pixels, and writes it as a PBM.
//
//   lbm640 input.lbm output.lbm
#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "iffsubs.h"

// The margins come from each row's own edge pixels, so the widened picture
// looks like its edges carried on. An odd amount of padding puts the extra
// pixel on the right.
void center_rows(const std::uint8_t* source, std::size_t width, std::size_t height,
                 std::uint8_t* destination)
{
    const std::size_t left = (OUTPUT_WIDTH - width) / 2;
    const std::size_t right = OUTPUT_WIDTH - width - left;
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* src = source + row * width;
        std::uint8_t* dst = destination + row * OUTPUT_WIDTH;
        std::fill_n(dst, left, src[0]);
        std::memcpy(dst + left, src, width);
        std::fill_n(dst + left + width, right, src[width - 1]);
    }
}

// The input is read whole and closed before the output is touched, which is
// what lets both names be the same file.
int center_file(const char* input_name, const char* output_name)
{
    ChunkyImage image;
    Palette palette;
    BitMapHeader header{};
    load_lbm(input_name, &image, &palette, &header);

    if (header.Width > OUTPUT_WIDTH) {
        std::printf("%s : Too wide to center, max = %d\n", input_name, OUTPUT_WIDTH);
        return EXIT_STATUS_FAILED;
    }

    const ChunkyImage dst_image = allocate_zeroed(std::size_t{OUTPUT_WIDTH} * header.Height);
    LBM_ASSERT(dst_image != 0);
    center_rows(image.get(), header.Width, header.Height, dst_image.get());
    header.Width = OUTPUT_WIDTH;
    save_lbm(output_name, dst_image.get(), palette.get(), header);
    return EXIT_STATUS_OK;
}

#ifndef LBM640_NO_MAIN
namespace {

void print_usage(const char* program)
{
    std::printf("use: %s input.lbm output.lbm\n", program);
    std::printf("This program centers the image horizontally and writes a new one.\n");
    std::printf("The input and output can be the same file for in-place centering.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        print_usage(argc > 0 && argv[0] != nullptr ? argv[0] : "lbm640");
        return EXIT_STATUS_FAILED;
    }
    return center_file(argv[1], argv[2]);
}
#endif
