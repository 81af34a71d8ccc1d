// Throughput of the hot paths, in MB/s of pixels: unpacking, plane
// conversion, packing, and a whole run in memory (read a file, center it,
// build the output file); each on a picture of runs like paint-program art
// and on the hard picture, whose packets are short.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "driver.h"
#include "iffsubs/byterun1.h"
#include "iffsubs/format.h"
#include "iffsubs/planes.h"
#include "packed_ilbm.h"

using namespace iffsubs;
using namespace lbm640;

namespace {

constexpr std::size_t WIDTH = 600;
constexpr std::size_t HEIGHT = 480;

// Runs of 1 to 40 pixels of one colour: a mix of literal and replicate
// packets like that of real paint-program art.
Bytes runs_picture(std::size_t width, std::size_t height)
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

// The benchmarks' argument: 0 the picture of runs, 1 the hard picture.
Bytes picture(const benchmark::State& state, std::size_t width, std::size_t height)
{
    return state.range(0) == 0 ? runs_picture(width, height) : hard_picture(width, height);
}

void picture_kinds(benchmark::internal::Benchmark* benchmark) { benchmark->ArgName("hard")->Arg(0)->Arg(1); }

void append_packed(Bytes& out, const std::uint8_t* row, std::size_t length)
{
    const std::size_t at = out.size();
    out.resize(at + byterun1_worst_case(length));
    out.resize(at + pack_byterun1(out.data() + at, row, length));
}

// A whole packed ILBM file of the picture.
Bytes ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height)
{
    return packed_ilbm_file(pixels, width, height, Bytes(PALETTE_SIZE, 7));
}

void BM_Unpack(benchmark::State& state)
{
    const Bytes pixels = picture(state, OUTPUT_WIDTH, HEIGHT);
    Bytes packed;
    for (std::size_t y = 0; y < HEIGHT; ++y)
        append_packed(packed, pixels.data() + y * OUTPUT_WIDTH, OUTPUT_WIDTH);
    Bytes rows(pixels.size());
    for (auto _ : state) {
        InputStream stream = stream_over(packed);
        unpack_byterun1_rows(stream, rows.data(), OUTPUT_WIDTH, HEIGHT);  // as a PBM body is read
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_Unpack)->Apply(picture_kinds);

void BM_PlanarToChunky(benchmark::State& state)
{
    const Bytes pixels = picture(state, OUTPUT_WIDTH, HEIGHT);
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
BENCHMARK(BM_PlanarToChunky)->Apply(picture_kinds);

void BM_Pack(benchmark::State& state)
{
    const Bytes pixels = picture(state, OUTPUT_WIDTH, HEIGHT);
    Bytes packed(byterun1_worst_case(OUTPUT_WIDTH));
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::size_t y = 0; y < HEIGHT; ++y)
            total += pack_byterun1(packed.data(), pixels.data() + y * OUTPUT_WIDTH, OUTPUT_WIDTH);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_Pack)->Apply(picture_kinds);

// Everything the program does but the file system: the run sequence from
// the input file's bytes to the output file's. The second argument is the
// input's form: 0 an ILBM, 1 a PBM.
void BM_WholeRunInMemory(benchmark::State& state)
{
    const Bytes pixels = picture(state, WIDTH, HEIGHT);
    Bytes file = ilbm_file(pixels, WIDTH, HEIGHT);
    if (state.range(1) == 1) {
        BitMapHeader header{};
        header.Width = WIDTH;
        header.Height = HEIGHT;
        PbmFile pbm;
        if (build_pbm(pixels.data(), Bytes(PALETTE_SIZE, 7).data(), header, pbm) != FAILURE_NONE) {
            state.SkipWithError("the benchmark's PBM was not made");
            return;
        }
        file.assign(pbm.view().begin(), pbm.view().end());
    }
    for (auto _ : state) {
        const CenteredFile out = center_bytes(file, false);
        if (out.failure != FAILURE_NONE) {
            state.SkipWithError("the benchmark's file does not read");
            break;
        }
        benchmark::DoNotOptimize(out.file.bytes.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(OUTPUT_WIDTH * HEIGHT));
}
BENCHMARK(BM_WholeRunInMemory)->ArgNames({"hard", "pbm"})->ArgsProduct({{0, 1}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
