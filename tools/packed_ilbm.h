// Pictures as 8-plane ILBM files with every plane row packed with ByteRun1,
// for the speed measurements: the inputs make_bench_input writes and those
// the micro-benchmarks read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The eight plane rows of every row of the picture, one after the other.
Bytes plane_rows(const Bytes& pixels, std::size_t width, std::size_t height);

// A whole file: BMHD (8 planes, ByteRun1, 1:1 aspect, the page the size of
// the picture), CMAP and BODY.
Bytes packed_ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height, const Bytes& palette);
