// LBM file module: IFF FORM files of type PBM and ILBM holding a 256-colour
// palette image.
//
// A file is one FORM: "FORM", a big-endian 32-bit size counting the bytes
// after it, the form type ("PBM " or "ILBM"), then chunks. A chunk is a 4-byte
// identifier, a big-endian 32-bit size and that many data bytes, plus one pad
// byte when the size is odd, so every chunk starts at an even offset. Three
// chunks matter here, in any order: BMHD (the BitMapHeader), CMAP (red, green,
// blue palette entries) and BODY (the rows, top first).
//
// PBM rows hold one byte per pixel, padded to an even length. ILBM rows hold
// one bit plane row per plane, plane 0 (the least significant bit of the
// palette index) first; a plane row is the width rounded up to 16 bits. With
// Compression 1 every row, or every plane row, is packed on its own with
// ByteRun1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

// ---------------------------------------------------------------------------
// Format constants and records

inline constexpr std::string_view ID_FORM = "FORM";
inline constexpr std::string_view ID_PBM = "PBM ";
inline constexpr std::string_view ID_ILBM = "ILBM";
inline constexpr std::string_view ID_BMHD = "BMHD";
inline constexpr std::string_view ID_CMAP = "CMAP";
inline constexpr std::string_view ID_BODY = "BODY";

inline constexpr std::size_t ID_SIZE = 4;            // every chunk identifier
inline constexpr std::size_t CHUNK_SIZE_FIELD = 4;   // big-endian chunk length
inline constexpr std::size_t CHUNK_HEADER_SIZE = ID_SIZE + CHUNK_SIZE_FIELD;
// "FORM", its size and the form type come before the first chunk.
inline constexpr std::uint32_t FORM_HEADER_SIZE = 12;
inline constexpr std::uint32_t FORM_SIZE_OFFSET = 4;

inline constexpr std::size_t BMHD_SIZE = 20;
inline constexpr std::size_t PALETTE_ENTRIES = 256;
inline constexpr std::size_t PALETTE_ENTRY_SIZE = 3;  // red, green, blue
inline constexpr std::size_t PALETTE_SIZE = PALETTE_ENTRIES * PALETTE_ENTRY_SIZE;

// Only 256-colour images are handled: one byte per pixel, eight bit planes.
inline constexpr std::uint8_t CHUNKY_PLANES = 8;
inline constexpr std::uint8_t COMPRESSION_NONE = 0;
inline constexpr std::uint8_t COMPRESSION_BYTERUN1 = 1;
// An ILBM with this masking stores one extra plane row (the mask) per row.
inline constexpr std::uint8_t MASKING_HAS_MASK = 1;

enum FormType : int { FORM_TYPE_PBM = 0, FORM_TYPE_ILBM = 1 };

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
static_assert(sizeof(BitMapHeader) == BMHD_SIZE, "BitMapHeader must match the BMHD chunk");

// A PBM row is padded to an even number of bytes.
constexpr std::size_t pbm_row_bytes(std::size_t width) { return width + (width & 1u); }
// An ILBM plane row is padded to a whole number of 16-bit words.
constexpr std::size_t ilbm_plane_row_bytes(std::size_t width) { return (width + 15) / 16 * 2; }

// Reverses `count` bytes in place: moves a field between file (big-endian)
// and host order on a little-endian host.
void swap_bytes(void* buffer, std::size_t count);

// Heap buffers. ChunkyImage: Width x Height palette indices, rows top to
// bottom. Palette: PALETTE_SIZE bytes. Allocation returns null on failure so
// the caller's assertion reports it.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;
using ChunkyImage = Buffer;
using Palette = Buffer;
Buffer allocate_zeroed(std::size_t size);

// ---------------------------------------------------------------------------
// Failure reports and process exit

// Exit statuses shared by the whole program.
inline constexpr int EXIT_STATUS_OK = 0;
inline constexpr int EXIT_STATUS_FAILED = 1;
inline constexpr int EXIT_STATUS_CANNOT_OPEN = 5;
inline constexpr int EXIT_STATUS_ASSERTION = 255;

// Prints the assertion line on standard error and "ABNORMAL TERMINATION" on
// the terminal, then ends the process with EXIT_STATUS_ASSERTION.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

#define LBM_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : assertion_failed(#condition, __FILE__, __LINE__))

// ---------------------------------------------------------------------------
// ByteRun1 row codec
//
// A packed row is a run of packets, each led by a signed control byte c:
// 0..127 copies the next c + 1 bytes, -127..-1 repeats the next byte 1 - c
// times, -128 is a no-op.

inline constexpr std::size_t BYTERUN1_MAX_PACKET = 128;

// A packet never emits more than twice the bytes it covers, so this bounds
// the packed length of a row of `count` bytes.
constexpr std::size_t byterun1_worst_case(std::size_t count) { return 2 * count; }

// Packs `count` bytes of `source` into `destination`, which must hold
// byterun1_worst_case(count) bytes. Returns the packed length.
std::size_t pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count);

// Unpacks exactly `count` bytes into `destination`, reading the packed bytes
// one at a time with next_byte(source), which returns 0..255 or -1 at the end
// of input; -1 counts as the byte 255. A packet that runs past `count` is
// still consumed whole (the next row starts after it) but its surplus bytes
// are dropped.
template <typename NextByte, typename Source>
inline void unpack_byterun1(NextByte next_byte, Source& source, std::uint8_t* destination,
                            std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const auto control = static_cast<std::int8_t>(static_cast<std::uint8_t>(next_byte(source)));
        if (control >= 0) {
            const auto length = static_cast<std::size_t>(control) + 1;
            for (std::size_t i = 0; i < length; ++i) {
                const auto byte = static_cast<std::uint8_t>(next_byte(source));
                if (done < count)
                    destination[done++] = byte;
            }
        } else if (control != -128) {
            const auto length = static_cast<std::size_t>(1 - control);
            const auto byte = static_cast<std::uint8_t>(next_byte(source));
            const std::size_t kept = length < count - done ? length : count - done;
            std::memset(destination + done, byte, kept);
            done += kept;
        }
    }
}

// ---------------------------------------------------------------------------
// Input stream: a buffered binary file with absolute seek, a block read that
// counts complete items, a single-byte read giving -1 at end of file or on a
// read error, and an error indicator that only a read error sets.

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
struct InputStream {
    std::unique_ptr<std::FILE, FileCloser> file;
};

bool open_input(InputStream& stream, const char* path);
bool stream_seek(InputStream& stream, std::uint64_t offset);
std::size_t stream_read(InputStream& stream, void* buffer, std::size_t item_size, std::size_t count);
// Unpacking calls this once per byte; the unlocked read keeps it cheap.
inline int stream_getc(InputStream& stream) { return getc_unlocked(stream.file.get()); }
bool stream_error(const InputStream& stream);

// ---------------------------------------------------------------------------
// Body decoding: BODY data, read straight through from the stream's
// position, into `rows` rows of Width palette indices. Each returns a
// negative value when Planes is not 8 or a buffer cannot be had, otherwise 0,
// or -1 when the stream reported a read error. A body that ends early is no
// error: every missing byte reads as 255.

int decode_body(int form_type, const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                InputStream& stream);
int decode_pbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                    InputStream& stream);
int decode_ilbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                     InputStream& stream);

// ---------------------------------------------------------------------------
// Reader. Every lookup rescans the FORM from the start of the file, so the
// chunks may come in any order. Each returns 0 or a negative value.

// FORM_TYPE_PBM or FORM_TYPE_ILBM, or negative.
int read_form_type(InputStream& stream);
// On success the stream stands at the chunk's size field.
int find_chunk(std::string_view id, InputStream& stream);
// Also refuses a BMHD that is not 20 bytes, and a zero Width or Height.
int read_bmhd(BitMapHeader& header, InputStream& stream);
// Fills the front of `palette`, at most `max_entries` entries.
int read_cmap(InputStream& stream, std::uint8_t* palette, std::size_t max_entries);
// On success the stream stands at the first byte of the BODY data.
int find_body(InputStream& stream);

// Loads the whole file and closes it. Returns 0; every failure is reported
// on standard error and ends the process.
int load_lbm(const char* path, ChunkyImage* pixels_out, Palette* palette_out, BitMapHeader* header);

// ---------------------------------------------------------------------------
// Writer: a PBM FORM with BMHD, CMAP and BODY, rows packed with ByteRun1.

// Write `values` to `descriptor`, each as 4 bytes big-endian, as 2 bytes
// big-endian (its low 16 bits) or as 1 byte (its low 8 bits), one write per
// value. Return true when a write fell short; the values after it are not
// written.
bool write_be32s(int descriptor, std::initializer_list<std::uint32_t> values);
bool write_be16s(int descriptor, std::initializer_list<std::uint32_t> values);
bool write_u8s(int descriptor, std::initializer_list<std::uint32_t> values);

// Writes the whole FORM to an open, seekable descriptor. Only Width and
// Height are taken from `header`; `palette` may be null (no CMAP). Returns 0,
// or -1 when any write or seek failed.
int write_pbm(const std::uint8_t* pixels, const std::uint8_t* palette, const BitMapHeader& header,
              int descriptor);

// Writes the image to `path`. An existing regular file (or one reached
// through symbolic links) is replaced only once the new one is written whole;
// other existing files (devices, pipes) are written directly. Returns 0; a
// file that cannot be opened ends the process with status 5, a failed write
// with "error writing : " and status 1.
int save_lbm(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette,
             BitMapHeader header);
