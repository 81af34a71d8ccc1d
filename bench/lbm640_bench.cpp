// Throughput of the hot paths, in MB/s of pixels: unpacking, plane
// conversion, packing, and a whole run in memory (read an ILBM, center it,
// build the output file).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "driver.h"
#include "iffsubs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t WIDTH = 600;
constexpr std::size_t HEIGHT = 480;

// Runs of 1 to 40 pixels of one colour: a mix of literal and replicate
// packets like that of real paint-program art.
Bytes picture(std::size_t width, std::size_t height)
{
    std::mt19937 rng(640);
    Bytes pixels(width * height);
    for (std::size_t i = 0; i < pixels.size();) {
        const std::size_t run = 1 + rng() % 40;
        const auto colour = static_cast<std::uint8_t>(rng());
        for (std::size_t k = 0; k < run && i < pixels.size(); ++k)
            pixels[i++] = colour;
    }
    return pixels;
}

void append_packed(Bytes& out, const std::uint8_t* row, std::size_t length)
{
    const std::size_t at = out.size();
    out.resize(at + byterun1_worst_case(length));
    out.resize(at + pack_byterun1(out.data() + at, row, length));
}

Bytes plane_rows(const Bytes& pixels, std::size_t width, std::size_t height)
{
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    Bytes planes(height * CHUNKY_PLANES * plane_row, 0);
    for (std::size_t y = 0; y < height; ++y)
        for (unsigned k = 0; k < CHUNKY_PLANES; ++k)
            for (std::size_t x = 0; x < width; ++x)
                if ((static_cast<unsigned>(pixels[y * width + x]) >> k) & 1u)
                    planes[(y * CHUNKY_PLANES + k) * plane_row + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    return planes;
}

void append_be32(Bytes& out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    store_be32(out.data() + out.size() - 4, value);
}

void append_chunk(Bytes& out, std::string_view id, const Bytes& data)
{
    out.insert(out.end(), id.begin(), id.end());
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        out.push_back(0);
}

// A whole packed ILBM file of the picture.
Bytes ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height)
{
    const Bytes planes = plane_rows(pixels, width, height);
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    Bytes body;
    for (std::size_t r = 0; r < height * CHUNKY_PLANES; ++r)
        append_packed(body, planes.data() + r * plane_row, plane_row);
    Bytes bmhd(BMHD_SIZE, 0);
    store_be16(bmhd.data(), static_cast<std::uint32_t>(width));
    store_be16(bmhd.data() + 2, static_cast<std::uint32_t>(height));
    bmhd[8] = CHUNKY_PLANES;
    bmhd[10] = COMPRESSION_BYTERUN1;
    Bytes form(ID_ILBM.begin(), ID_ILBM.end());
    append_chunk(form, ID_BMHD, bmhd);
    append_chunk(form, ID_CMAP, Bytes(PALETTE_SIZE, 7));
    append_chunk(form, ID_BODY, body);
    Bytes file;
    append_chunk(file, ID_FORM, form);
    return file;
}

void BM_Unpack(benchmark::State& state)
{
    const Bytes pixels = picture(OUTPUT_WIDTH, HEIGHT);
    Bytes packed;
    for (std::size_t y = 0; y < HEIGHT; ++y)
        append_packed(packed, pixels.data() + y * OUTPUT_WIDTH, OUTPUT_WIDTH);
    Bytes rows(pixels.size());
    for (auto _ : state) {
        InputStream stream = stream_over(packed);
        for (std::size_t y = 0; y < HEIGHT; ++y)
            unpack_byterun1(stream, rows.data() + y * OUTPUT_WIDTH, OUTPUT_WIDTH);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_Unpack);

void BM_PlanarToChunky(benchmark::State& state)
{
    const Bytes pixels = picture(OUTPUT_WIDTH, HEIGHT);
    const Bytes planes = plane_rows(pixels, OUTPUT_WIDTH, HEIGHT);
    const std::size_t plane_row = ilbm_plane_row_bytes(OUTPUT_WIDTH);
    Bytes chunky(pixels.size());
    for (auto _ : state) {
        for (std::size_t y = 0; y < HEIGHT; ++y)
            planar_to_chunky(planes.data() + y * CHUNKY_PLANES * plane_row, plane_row, OUTPUT_WIDTH,
                             chunky.data() + y * OUTPUT_WIDTH);
        benchmark::DoNotOptimize(chunky.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_PlanarToChunky);

void BM_Pack(benchmark::State& state)
{
    const Bytes pixels = picture(OUTPUT_WIDTH, HEIGHT);
    Bytes packed(byterun1_worst_case(OUTPUT_WIDTH));
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::size_t y = 0; y < HEIGHT; ++y)
            total += pack_byterun1(packed.data(), pixels.data() + y * OUTPUT_WIDTH, OUTPUT_WIDTH);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_Pack);

// Everything the program does but the file system: read the ILBM from its
// bytes, widen it, build the output file.
void BM_WholeRunInMemory(benchmark::State& state)
{
    const Bytes file = ilbm_file(picture(WIDTH, HEIGHT), WIDTH, HEIGHT);
    Bytes dst_image(OUTPUT_WIDTH * HEIGHT);
    for (auto _ : state) {
        LbmImage image;
        if (read_lbm(file, false, OUTPUT_WIDTH, image) != FAILURE_NONE) {
            state.SkipWithError("the benchmark's file does not read");
            break;
        }
        center_rows(image.pixels.get(), WIDTH, HEIGHT, dst_image.data());
        image.header.Width = OUTPUT_WIDTH;
        PbmFile out;
        build_pbm(dst_image.data(), image.palette.get(), image.header, out);
        benchmark::DoNotOptimize(out.bytes.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dst_image.size()));
}
BENCHMARK(BM_WholeRunInMemory);

}  // namespace

BENCHMARK_MAIN();
