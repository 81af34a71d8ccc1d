// The file format, in short. An LBM file is one IFF FORM: "FORM", a
// big-endian 32-bit size counting the bytes after it, the form type ("PBM ",
// "ILBM" or "ACBM"), then chunks. A chunk is a 4-byte identifier, a
// big-endian 32-bit size and that many data bytes, plus one pad byte when
// the size is odd, so every chunk starts at an even offset. Three chunks
// matter here, in any order: BMHD (the BitMapHeader), CMAP (red, green,
// blue palette entries) and the body: BODY, or ABIT in an ACBM. CAMG, the
// Amiga display mode, says whether the pixels are palette indices at all.
//
// A pixel's palette index has one bit per plane, 1 to 8 planes. PBM rows
// hold one byte per pixel, padded to an even length. ILBM rows hold one bit
// plane row per plane, plane 0 (the least significant bit of the palette
// index) first, then a mask plane row when Masking is 1; a plane row is the
// width rounded up to 16 bits. With Compression 1 every row, or every plane
// row, is packed on its own with ByteRun1 (byterun1.h); an ILBM with
// Compression 2 holds each plane as vertical word runs instead
// (vertical_runs.h). An ACBM's ABIT holds whole planes one after another,
// never packed (contiguous_planes.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "iffsubs.h"

namespace iffsubs {

inline constexpr std::string_view ID_FORM = "FORM";
inline constexpr std::string_view ID_PBM = "PBM ";
inline constexpr std::string_view ID_ILBM = "ILBM";
inline constexpr std::string_view ID_ACBM = "ACBM";
inline constexpr std::string_view ID_BMHD = "BMHD";
inline constexpr std::string_view ID_CMAP = "CMAP";
inline constexpr std::string_view ID_BODY = "BODY";
inline constexpr std::string_view ID_ABIT = "ABIT";

inline constexpr std::size_t ID_SIZE = 4;           // every chunk identifier
inline constexpr std::size_t CHUNK_SIZE_FIELD = 4;  // big-endian chunk length
inline constexpr std::size_t CHUNK_HEADER_SIZE = ID_SIZE + CHUNK_SIZE_FIELD;
// "FORM", its size and the form type come before the first chunk.
inline constexpr std::uint32_t FORM_HEADER_SIZE = 12;
inline constexpr std::uint32_t FORM_SIZE_OFFSET = 4;

inline constexpr std::size_t BMHD_SIZE = 20;
static_assert(sizeof(BitMapHeader) == BMHD_SIZE, "BitMapHeader must match the BMHD chunk");
inline constexpr std::size_t PALETTE_ENTRIES = 256;
inline constexpr std::size_t PALETTE_ENTRY_SIZE = 3;  // red, green, blue
inline constexpr std::size_t PALETTE_SIZE = PALETTE_ENTRIES * PALETTE_ENTRY_SIZE;

// A pixel is one byte: a palette index of at most eight bit planes.
inline constexpr std::uint8_t CHUNKY_PLANES = 8;
// Every other value means rows stored as they are, but for
// COMPRESSION_VERTICAL_RUNS in an ILBM.
inline constexpr std::uint8_t COMPRESSION_BYTERUN1 = 1;
inline constexpr std::uint8_t COMPRESSION_VERTICAL_RUNS = 2;
// An ILBM with this masking stores one extra plane row (the mask) per row.
inline constexpr std::uint8_t MASKING_HAS_MASK = 1;

enum FormType : int { FORM_TYPE_PBM = 0, FORM_TYPE_ILBM = 1, FORM_TYPE_ACBM = 2 };

// A PBM row is padded to an even number of bytes.
constexpr std::size_t pbm_row_bytes(std::size_t width) { return width + (width & 1u); }
// An ILBM plane row is padded to a whole number of 16-bit words.
constexpr std::size_t ilbm_plane_row_bytes(std::size_t width) { return (width + 15) / 16 * 2; }

// Reverses `count` bytes in place.
void swap_bytes(void* buffer, std::size_t count);

// Moves a number between the file's big-endian order and the host's, in
// place, either way: the reader turns a field read in file order into a
// host number, the writer a host number into the bytes it stores.
template <typename Field>
void big_endian_field(Field& field)
{
    if constexpr (std::endian::native == std::endian::little)
        swap_bytes(&field, sizeof field);
}

// The same for every field of a BMHD record, which holds them in the file's
// order with no gap between them (BMHD_SIZE bytes).
void big_endian_fields(BitMapHeader& header);

}  // namespace iffsubs
