// lbm640: widens a 256-colour LBM image to 640 pixels by centering it, each
// row padded with copies of its own edge pixels, and writes it as a PBM.
//
//   lbm640 input.lbm output.lbm
#include <cstdio>

#include "driver.h"
#include "iffsubs.h"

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
