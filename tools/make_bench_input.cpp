// Makes benchmark inputs: a WIDTH x HEIGHT picture stored as a PBM or an
// ILBM, rows packed with ByteRun1 (pbm; ilbm with 8 planes, ilbm4 and ilbm5
// with 4 and 5), or an 8-plane ILBM of vertical word runs (vdat, as Atari ST
// programs wrote them). The picture mixes what paint-program art holds:
// dithered gradients (short literal packets), flat shapes (long runs) and a
// strip of fine texture, in about the mix of packets that real 256-colour
// art packs into (about 20 pixels a packet); with fewer planes, each pixel
// keeps its low bits.
//
// The hard picture (hard_picture, the case that costs most a pixel) as a
// ByteRun1 PBM (hard-pbm), or as a PPM (hard-ppm) for netpbm's ppmtoilbm to
// pack as real programs do.
//
// Integer arithmetic and a seeded generator whose every output is defined,
// so every machine makes the same bytes.
//
//   make_bench_input pbm|ilbm|ilbm4|ilbm5|vdat|hard-pbm|hard-ppm WIDTH HEIGHT output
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

// A palette of 256 different colours.
Bytes palette()
{
    Bytes colours(iffsubs::PALETTE_SIZE);
    for (std::size_t i = 0; i < iffsubs::PALETTE_ENTRIES; ++i) {
        colours[3 * i] = static_cast<std::uint8_t>(i);
        colours[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        colours[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
    }
    return colours;
}

bool write_bytes(const char* path, const Bytes& bytes)
{
    std::FILE* out = std::fopen(path, "wb");
    const bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return out != nullptr && std::fclose(out) == 0 && written;
}

// A binary PPM of the pixels' colours.
Bytes ppm(const Bytes& pixels, std::size_t width, std::size_t height)
{
    const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes bytes(head.begin(), head.end());
    const Bytes colours = palette();
    for (const std::uint8_t index : pixels)
        bytes.insert(bytes.end(), colours.begin() + 3 * index, colours.begin() + 3 * index + 3);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const int width = argc == 5 ? std::atoi(argv[2]) : 0;
    const int height = argc == 5 ? std::atoi(argv[3]) : 0;
    const std::string form = argc == 5 ? argv[1] : "";
    const unsigned planes = form == "ilbm4" ? 4 : form == "ilbm5" ? 5 : 8;
    const bool known = form == "pbm" || form == "ilbm" || form == "ilbm4" || form == "ilbm5" || form == "vdat" ||
                       form == "hard-pbm" || form == "hard-ppm";
    if (!known || width < 1 || width > 65535 || height < 1 || height > 65535) {
        std::fprintf(stderr, "use: %s pbm|ilbm|ilbm4|ilbm5|vdat|hard-pbm|hard-ppm WIDTH HEIGHT output\n",
                     argc > 0 ? argv[0] : "make_bench_input");
        return 1;
    }
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const bool hard = form.starts_with("hard-");
    Bytes pixels = hard ? hard_picture(w, h) : Bytes(w * h);
    for (std::size_t y = 0; y < h && !hard; ++y)
        for (std::size_t x = 0; x < w; ++x)
            pixels[y * w + x] = static_cast<std::uint8_t>(pixel(static_cast<int>(x), static_cast<int>(y), width) &
                                                          ((1u << planes) - 1));
    if (form == "hard-ppm")
        return write_bytes(argv[4], ppm(pixels, w, h)) ? 0 : 1;
    if (form == "pbm" || form == "hard-pbm") {
        iffsubs::BitMapHeader header{};
        header.Width = static_cast<std::uint16_t>(width);
        header.Height = static_cast<std::uint16_t>(height);
        iffsubs::save_lbm(argv[4], pixels.data(), palette().data(), header);
        return 0;
    }
    const Bytes file = form == "vdat" ? vertical_runs_ilbm_file(pixels, w, h, palette(), planes)
                                      : packed_ilbm_file(pixels, w, h, palette(), planes);
    return write_bytes(argv[4], file) ? 0 : 1;
}
