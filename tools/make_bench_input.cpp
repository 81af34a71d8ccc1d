// Makes benchmark inputs: a WIDTH x HEIGHT picture stored as a PBM or an
// ILBM, rows packed with ByteRun1 (pbm; ilbm with 8 planes, ilbm4 and ilbm5
// with 4 and 5), or an 8-plane ILBM of vertical word runs (vdat, as Atari ST
// programs wrote them). The picture mixes what paint-program art holds:
// dithered gradients (short literal packets), flat shapes (long runs) and a
// strip of fine texture, in about the mix of packets that real 256-colour
// art packs into (about 20 pixels a packet); with fewer planes, each pixel
// keeps its low bits. Integer arithmetic only, so every machine makes the
// same bytes.
//
//   make_bench_input pbm|ilbm|ilbm4|ilbm5|vdat WIDTH HEIGHT output.lbm
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "iffsubs/format.h"
#include "packed_ilbm.h"

namespace {

constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

std::uint8_t pixel(int x, int y, int width)
{
    const int band = y % 400;
    const int cx = width / 3 + (y / 400 % 3) * width / 5, cy = 200;
    const int dx = x - cx, dy = band - cy;
    if (dx * dx + dy * dy < 90 * 90)
        return static_cast<std::uint8_t>(200 + (dx * dx + dy * dy) / 1400);  // a disc of few colours
    if (x > width - width / 10)
        return static_cast<std::uint8_t>((x / 3 * 7 + y * 13 + (x * y) % 5) % 64 + 128);  // texture
    // A gradient of 96 levels over the band; its lower half is dithered
    // between neighbouring levels.
    const int level = band * 96 * 16 / 400;
    const bool dithered = band >= 300 && level % 16 > BAYER[y % 4][x % 4];
    return static_cast<std::uint8_t>(level / 16 + (dithered ? 1 : 0));
}

Bytes palette()
{
    Bytes colours(iffsubs::PALETTE_SIZE);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint8_t>((i * 37 + i / 3 * 11) % 256);
    return colours;
}

}  // namespace

int main(int argc, char** argv)
{
    const int width = argc == 5 ? std::atoi(argv[2]) : 0;
    const int height = argc == 5 ? std::atoi(argv[3]) : 0;
    const std::string form = argc == 5 ? argv[1] : "";
    const unsigned planes = form == "ilbm4" ? 4 : form == "ilbm5" ? 5 : 8;
    const bool known = form == "pbm" || form == "ilbm" || form == "ilbm4" || form == "ilbm5" || form == "vdat";
    if (!known || width < 1 || width > 65535 || height < 1 || height > 65535) {
        std::fprintf(stderr, "use: %s pbm|ilbm|ilbm4|ilbm5|vdat WIDTH HEIGHT output.lbm\n",
                     argc > 0 ? argv[0] : "make_bench_input");
        return 1;
    }
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    Bytes pixels(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            pixels[y * w + x] = static_cast<std::uint8_t>(pixel(static_cast<int>(x), static_cast<int>(y), width) &
                                                          ((1u << planes) - 1));
    iffsubs::BitMapHeader header{};
    header.Width = static_cast<std::uint16_t>(width);
    header.Height = static_cast<std::uint16_t>(height);
    if (form == "pbm") {
        iffsubs::save_lbm(argv[4], pixels.data(), palette().data(), header);
        return 0;
    }
    const Bytes file = form == "vdat" ? vertical_runs_ilbm_file(pixels, w, h, palette(), planes)
                                      : packed_ilbm_file(pixels, w, h, palette(), planes);
    std::FILE* out = std::fopen(argv[4], "wb");
    const bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return out != nullptr && std::fclose(out) == 0 && written ? 0 : 1;
}
