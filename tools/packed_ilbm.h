// Pictures as ILBM files of 1 to 8 planes, packed, for the speed
// measurements: the inputs make_bench_input writes and those the
// micro-benchmarks read. Either every plane row packed with ByteRun1, or
// every plane as vertical word runs (Compression 2, VDAT chunks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The `planes` plane rows of every row of the picture, one after the other.
Bytes plane_rows(const Bytes& pixels, std::size_t width, std::size_t height, unsigned planes = 8);

// A whole file: BMHD (`planes` planes, 1:1 aspect, the page the size of the
// picture), CMAP and BODY, the plane rows packed with ByteRun1. Pixels
// must fit in `planes` bits.
Bytes packed_ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height, const Bytes& palette,
                       unsigned planes = 8);

// The same with Compression 2: a VDAT chunk of vertical word runs a plane.
Bytes vertical_runs_ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height, const Bytes& palette,
                              unsigned planes);

// The picture that costs most a pixel: 200 colours, each row runs of one
// colour (1 to 40 pixels) and spans of random colours (1 to 12), one after
// the other at random with a fixed seed, so that packets are short.
Bytes hard_picture(std::size_t width, std::size_t height);
