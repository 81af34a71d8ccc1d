// The LBM file module, as the driver sees it: read_lbm reads a palette
// picture of up to 256 colours, an IFF FORM of type PBM, ILBM or ACBM, from
// its bytes into an image, build_pbm makes a PBM FORM with ByteRun1-packed
// rows from one, and both hand back any failure as a value (failures.h).
// load_lbm and save_lbm add the files: they read the input whole, write the
// output, and report a failure themselves by ending the process with its
// status. The format is summed up in format.h, beside this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "failures.h"

namespace iffsubs {

// The BMHD chunk's data, in the file's field order, held in host byte order.
struct BitMapHeader {
    std::uint16_t Width;
    std::uint16_t Height;
    std::int16_t Left;
    std::int16_t Top;
    std::uint8_t Planes;
    std::uint8_t Masking;
    std::uint8_t Compression;
    std::uint8_t Pad;
    std::uint16_t TransparentColor;
    std::uint8_t XAspect;
    std::uint8_t YAspect;
    std::int16_t PageWidth;
    std::int16_t PageHeight;
};

// Buffers. ChunkyImage: Width x Height palette indices, rows top to bottom.
// Palette: 256 entries of red, green and blue, 768 bytes. An allocation
// that fails gives null; whoever asked turns that into its Failure. Small
// buffers come from the heap, large ones straight from the system; a
// buffer goes back where it came from, which for a mapped one (mapped_size
// not 0) takes its size.
struct BufferRelease {
    std::size_t mapped_size = 0;
    void operator()(std::uint8_t* buffer) const noexcept;
};
using Buffer = std::unique_ptr<std::uint8_t[], BufferRelease>;
using ChunkyImage = Buffer;
using Palette = Buffer;
Buffer allocate_zeroed(std::size_t size);
// For buffers written front to back: pages never written are never touched.
Buffer allocate_uninitialized(std::size_t size);

// Exit statuses for a run that did its job and for one that failed; the
// module's own failures end with the statuses of their rows (failures.cpp).
inline constexpr int EXIT_STATUS_OK = 0;
inline constexpr int EXIT_STATUS_FAILED = 1;

// No limit on the width for read_lbm and load_lbm.
inline constexpr std::size_t ANY_WIDTH = SIZE_MAX;

struct LbmImage {
    ChunkyImage pixels;  // Width x Height
    Palette palette;     // 256 entries; those the CMAP lacks are 0
    BitMapHeader header{};
};

// Reads an LBM file from its bytes (`read_failed`: reading the file stopped
// on an error after them). Returns FAILURE_NONE with `image` filled in, or
// FAILURE_INVALID, FAILURE_UNDECODABLE, FAILURE_TOO_WIDE (Width over
// `max_width`, found before the body is decoded) or a failed check (no
// memory for the palette or the image).
Failure read_lbm(std::span<const std::uint8_t> bytes, bool read_failed, std::size_t max_width, LbmImage& image);

// A whole PBM file, made in memory.
struct PbmFile {
    Buffer bytes;
    std::size_t size = 0;
    std::span<const std::uint8_t> view() const { return {bytes.get(), size}; }
};

// Builds the whole FORM in memory, its sizes filled in. Only Width and
// Height are taken from `header`; `palette` may be null (no CMAP). Returns
// FAILURE_NONE, FAILURE_WRITING for a file larger than a FORM can say, or a
// failed check (no memory for the file or a row).
Failure build_pbm(const std::uint8_t* pixels, const std::uint8_t* palette, const BitMapHeader& header, PbmFile& file);

// Reads the whole file and decodes its image, palette and header; a width
// over `max_width` is refused from the header, before the body is decoded.
// Returns only on success.
void load_lbm(const char* path, ChunkyImage* pixels_out, Palette* palette_out, BitMapHeader* header,
              std::size_t max_width = ANY_WIDTH);

// Writes the image as a PBM file; only Width and Height are taken from
// `header`. How the output is put in place, and what a failed write can
// leave behind, is the host's part (platform.h). Returns only on success.
void save_lbm(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette, BitMapHeader header);

}  // namespace iffsubs
