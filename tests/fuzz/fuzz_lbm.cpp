// Fuzz target over the program's run sequence without the files
// (center_bytes: read, center, build the output file), whose output is read
// back. It checks invariants, not only that nothing crashes:
// - every outcome is one the program can report, and the run's agrees with
//   the reader's own on the same bytes;
// - a decoded image has Width x Height pixels (the sanitizers see the last);
// - every row packs within the worst case and unpacks to itself;
// - the output reads back with the project's own reader as a 640-wide
//   image of the same height and palette, each row the decoded row with
//   margins of its own edge pixels.
//
// Built for libFuzzer (-DLBM640_FUZZ=ON with clang), and with replay_main.cpp
// as a plain program that runs every file of a corpus folder through it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver.h"
#include "iffsubs/byterun1.h"
#include "iffsubs/reader.h"

using namespace iffsubs;
using namespace lbm640;

namespace {

// Declared sizes above these are skipped here, and only here: the program
// itself takes any size the format allows. They keep each run quick.
constexpr std::size_t MAX_PIXELS = std::size_t{1} << 20;
constexpr std::size_t MAX_HEIGHT = 4096;

[[noreturn]] void broken(const char* invariant)
{
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

#define CHECK(condition) ((condition) ? static_cast<void>(0) : broken(#condition))

bool small_enough(std::span<const std::uint8_t> bytes)
{
    InputStream stream = stream_over(bytes);
    BitMapHeader header{};
    if (read_bmhd(header, stream) != FAILURE_NONE)
        return true;  // refused before any image exists
    return std::size_t{header.Width} * header.Height <= MAX_PIXELS && header.Height <= MAX_HEIGHT;
}

void check_rows_round_trip(const std::uint8_t* pixels, std::size_t width, std::size_t height)
{
    std::vector<std::uint8_t> packed(byterun1_worst_case(width)), back(width);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + y * width;
        const std::size_t n = pack_byterun1(packed.data(), row, width);
        CHECK(n <= byterun1_worst_case(width));
        InputStream stream = stream_over({packed.data(), n});
        unpack_byterun1(stream, back.data(), width);
        CHECK(std::memcmp(back.data(), row, width) == 0);
        CHECK(stream.position == n);
    }
}

void check_widened(const std::uint8_t* source, const std::uint8_t* widened, std::size_t width, std::size_t height)
{
    const std::size_t left = (OUTPUT_WIDTH - width) / 2;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = source + y * width;
        const std::uint8_t* out = widened + y * OUTPUT_WIDTH;
        for (std::size_t x = 0; x < left; ++x)
            CHECK(out[x] == row[0]);
        CHECK(std::memcmp(out + left, row, width) == 0);
        for (std::size_t x = left + width; x < OUTPUT_WIDTH; ++x)
            CHECK(out[x] == row[width - 1]);
    }
}

// The run's output file reads back as the decoded image, widened.
void check_output(const LbmImage& image, const PbmFile& file)
{
    const std::size_t width = image.header.Width, height = image.header.Height;
    LbmImage back;
    CHECK(read_lbm(file.view(), false, OUTPUT_WIDTH, back) == FAILURE_NONE);
    CHECK(back.header.Width == OUTPUT_WIDTH && back.header.Height == height);
    check_widened(image.pixels.get(), back.pixels.get(), width, height);
    CHECK(std::memcmp(back.palette.get(), image.palette.get(), PALETTE_SIZE) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (!small_enough(bytes))
        return 0;
    LbmImage image;
    const Failure failure = read_lbm(bytes, false, ANY_WIDTH, image);
    CHECK(failure == FAILURE_NONE || failure == FAILURE_INVALID || failure == FAILURE_UNDECODABLE);
    const CenteredFile run = center_bytes(bytes, false);
    if (failure != FAILURE_NONE) {
        CHECK(run.failure == failure);
        return 0;
    }
    const std::size_t width = image.header.Width, height = image.header.Height;
    CHECK(width > 0 && height > 0 && image.pixels != nullptr && image.palette != nullptr);
    const volatile std::uint8_t last = image.pixels[width * height - 1];
    (void)last;
    check_rows_round_trip(image.pixels.get(), width, height);
    if (width > OUTPUT_WIDTH) {
        CHECK(run.failure == FAILURE_TOO_WIDE);
        return 0;
    }
    CHECK(run.failure == FAILURE_NONE);
    check_output(image, run.file);
    return 0;
}
