// The LBM file module, as its callers see it: load_lbm reads a 256-colour
// IFF FORM of type PBM or ILBM into memory, save_lbm writes an image as a
// PBM FORM with ByteRun1-packed rows. Both return only on success: they
// report any failure themselves and end the process with its status. The
// format is summed up in format.h, beside this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
// Palette: 256 entries of red, green and blue, 768 bytes. Allocation
// returns null on failure so the caller's assertion reports it. Small
// buffers come from the heap, large ones straight from the system; a buffer
// goes back where it came from, which for a mapped one (mapped_size not 0)
// takes its size.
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

// Prints the assertion line on standard error and "ABNORMAL TERMINATION" on
// the terminal, then ends the process with status 255.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

#define LBM_ASSERT(condition) ((condition) ? static_cast<void>(0) : assertion_failed(#condition, __FILE__, __LINE__))

// For std::set_new_handler: names and messages take their memory from the
// C++ runtime, and running out of it ends the run through the assertion
// like any other allocation, not with the runtime's abort.
[[noreturn]] void out_of_memory();

// No limit on the width for load_lbm.
inline constexpr std::size_t ANY_WIDTH = SIZE_MAX;

// Reads the whole file and decodes its image, palette and header; a width
// over `max_width` is refused from the header, before the body is decoded.
void load_lbm(const char* path, ChunkyImage* pixels_out, Palette* palette_out, BitMapHeader* header,
              std::size_t max_width = ANY_WIDTH);

// Writes the image as a PBM file; only Width and Height are taken from
// `header`. An existing regular file (or one reached through symbolic
// links) is replaced only once the new one is written whole and flushed to
// disk; other outputs are written as the host's layer says (platform.h).
void save_lbm(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette, BitMapHeader header);
