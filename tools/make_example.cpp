// Makes the bundled example, examples/sunset.lbm: a 320 x 200 PBM of a sun
// setting over the sea, with a green hill on the left so the two margins of
// a centered row get different colours. Integer arithmetic only, so every
// machine makes the same bytes.
//
//   make_example examples/sunset.lbm
#include <algorithm>
#include <cstdio>
#include <vector>

#include "iffsubs/format.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;
constexpr int HORIZON = 130;
constexpr int SUN_X = 210, SUN_Y = 112, SUN_R = 34;

// Palette ranges: sky, sun, sea, hill.
constexpr int SKY = 0, SKY_N = 96;
constexpr int SUN = 96, SUN_N = 32;
constexpr int SEA = 128, SEA_N = 64;
constexpr int HILL = 192, HILL_N = 64;

int blend(int from, int to, int i, int n) { return from + (to - from) * i / (n - 1); }

void set_ramp(std::vector<std::uint8_t>& palette, int first, int n, const int (&from)[3], const int (&to)[3])
{
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            palette[static_cast<std::size_t>(3 * (first + i) + c)] =
                static_cast<std::uint8_t>(blend(from[c], to[c], i, n));
}

std::vector<std::uint8_t> make_palette()
{
    std::vector<std::uint8_t> palette(iffsubs::PALETTE_SIZE);
    set_ramp(palette, SKY, SKY_N, {30, 10, 80}, {250, 140, 50});
    set_ramp(palette, SUN, SUN_N, {255, 250, 200}, {250, 120, 30});
    set_ramp(palette, SEA, SEA_N, {60, 40, 110}, {10, 30, 70});
    set_ramp(palette, HILL, HILL_N, {90, 170, 60}, {10, 50, 20});
    return palette;
}

int hill_top(int x) { return 90 + (x * x) / 220; }  // falls away to the right

std::uint8_t pixel(int x, int y)
{
    const int dx = x - SUN_X, dy = y - SUN_Y;
    const int d2 = dx * dx + dy * dy;
    if (y >= hill_top(x) && x < 150)
        return static_cast<std::uint8_t>(HILL + std::min(HILL_N - 1, (y - hill_top(x)) * 2 + (x * 7 + y * 3) % 5));
    if (y < HORIZON) {
        if (d2 < SUN_R * SUN_R)
            return static_cast<std::uint8_t>(SUN + d2 * SUN_N / (SUN_R * SUN_R));
        return static_cast<std::uint8_t>(SKY + y * SKY_N / HORIZON);
    }
    // The sun's glitter on the water, in broken horizontal strokes.
    const int depth = y - HORIZON;
    const int spread = SUN_R - depth / 3;
    if (dx * dx < spread * spread && (x * 5 + y * 11) % 13 < 6 && y % 3 != 0)
        return static_cast<std::uint8_t>(SUN + SUN_N / 2 + depth / 8);
    return static_cast<std::uint8_t>(SEA + depth * (SEA_N - 1) / (H - HORIZON));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "use: %s output.lbm\n", argc > 0 ? argv[0] : "make_example");
        return 1;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pixels[static_cast<std::size_t>(y * W + x)] = pixel(x, y);
    iffsubs::BitMapHeader header{};
    header.Width = W;
    header.Height = H;
    iffsubs::save_lbm(argv[1], pixels.data(), make_palette().data(), header);
    return 0;
}
