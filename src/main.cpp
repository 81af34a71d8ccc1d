// lbm640: widens a palette LBM image of up to 256 colours to 640 pixels by
// centering it, each row padded with copies of its own edge pixels, and
// writes it as a PBM.
//
//   lbm640 input.lbm output.lbm
#include <new>
#include <string>
#include <vector>

#include "driver.h"
#include "iffsubs/iffsubs.h"
#include "platform/platform.h"

namespace {

void print_usage(const char* program)
{
    platform::write_text(platform::StandardStream::output,
                         std::string("use: ") + program +
                             " input.lbm output.lbm\n"
                             "This program centers the image horizontally and writes a new one.\n"
                             "The input and output can be the same file for in-place centering.\n");
}

int run(int argc, char** argv)
{
    if (argc != 3) {
        print_usage(argc > 0 && argv[0] != nullptr ? argv[0] : "lbm640");
        return iffsubs::EXIT_STATUS_FAILED;
    }
    return lbm640::center_file(argv[1], argv[2]);
}

}  // namespace

#ifdef _WIN32
// Windows gives the command line as UTF-16, so that every name a user can
// type arrives whole; the program works in UTF-8.
int wmain(int argc, wchar_t** argv)
{
    std::set_new_handler(iffsubs::out_of_memory);
    std::vector<std::string> arguments = platform::utf8_arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return run(argc, pointers.data());
}
#else
int main(int argc, char** argv)
{
    std::set_new_handler(iffsubs::out_of_memory);
    return run(argc, argv);
}
#endif
