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
//
// The module reads a whole file into memory and decodes it from there, and
// builds a whole output file in memory before writing it. Its code is split
// by concern: format.cpp (records, byte order, buffers), byterun1.cpp,
// planes.cpp, decode.cpp, reader.cpp, writer.cpp, failures.cpp; the system
// calls live behind platform.h, in platform_posix.cpp or
// platform_windows.cpp. Only load_lbm, save_lbm and a failed assertion end
// the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Format constants and records

inline constexpr std::string_view ID_FORM = "FORM";
inline constexpr std::string_view ID_PBM = "PBM ";
inline constexpr std::string_view ID_ILBM = "ILBM";
inline constexpr std::string_view ID_BMHD = "BMHD";
inline constexpr std::string_view ID_CMAP = "CMAP";
inline constexpr std::string_view ID_BODY = "BODY";
inline constexpr std::string_view ID_CAMG = "CAMG";  // Amiga display mode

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
// CAMG holds a big-endian 32-bit display mode; with this bit set (hold and
// modify) two of the planes are control bits, not palette index bits.
inline constexpr std::size_t CAMG_MODE_SIZE = 4;
inline constexpr std::uint32_t CAMG_HAM = 0x800;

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

// Big-endian numbers in a byte buffer.
constexpr std::uint32_t load_be32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}
void store_be32(std::uint8_t* bytes, std::uint32_t value);
void store_be16(std::uint8_t* bytes, std::uint32_t value);  // the low 16 bits

// Buffers. ChunkyImage: Width x Height palette indices, rows top to bottom.
// Palette: PALETTE_SIZE bytes. Allocation returns null on failure so the
// caller's assertion reports it. Small buffers come from the heap, large ones
// straight from the system; a buffer goes back where it came from, which for
// a mapped one (mapped_size not 0) takes its size.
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

// ---------------------------------------------------------------------------
// Failures: what went wrong, as a value, until an entry point reports it.

enum Failure : int {
    FAILURE_NONE = 0,
    FAILURE_CANNOT_OPEN,  // the input or output cannot be opened or created
    FAILURE_INVALID,      // not a PBM or ILBM FORM with BMHD, CMAP and BODY
    FAILURE_UNDECODABLE,  // not 8 planes, or a read error in the body
    FAILURE_TOO_WIDE,     // wider than the caller can take
    FAILURE_WRITING,      // the output was not written whole
};

// Exit statuses shared by the whole program.
inline constexpr int EXIT_STATUS_OK = 0;
inline constexpr int EXIT_STATUS_FAILED = 1;
inline constexpr int EXIT_STATUS_CANNOT_OPEN = 5;
inline constexpr int EXIT_STATUS_ASSERTION = 255;

enum class ReportStream { standard_output, standard_error };

// What a failure prints and where, and its exit status. `path` is the file
// concerned, `error_number` the system's error for FAILURE_CANNOT_OPEN, and
// `max_width` the limit for FAILURE_TOO_WIDE.
struct FailureContext {
    const char* path = "";
    int error_number = 0;
    std::size_t max_width = 0;
};
std::string failure_text(Failure failure, const FailureContext& context);  // without the line end
ReportStream failure_stream(Failure failure);
int failure_status(Failure failure);

// Prints `text` and a line end on the stream, in the host's encoding.
void report_line(ReportStream stream, std::string_view text);

// Prints the failure's line and ends the process with its status. Only the
// entry points call this.
[[noreturn]] void end_with_failure(Failure failure, const FailureContext& context);

// Prints the assertion line on standard error and "ABNORMAL TERMINATION" on
// the terminal, then ends the process with EXIT_STATUS_ASSERTION.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

// For std::set_new_handler: names and messages take their memory from the
// C++ runtime, and running out of it ends the run through the assertion
// like any other allocation, not with the runtime's abort.
[[noreturn]] void out_of_memory();

#define LBM_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : assertion_failed(#condition, __FILE__, __LINE__))

// ---------------------------------------------------------------------------
// Input stream: a view over a file's bytes, read whole beforehand, with an
// absolute seek, a block read that counts complete items, a single-byte read
// giving -1 at the end, and an error indicator. The indicator is set only
// when a read reaches past the bytes of a file whose reading ended in an
// error, which is where reading the file itself would have failed.

// Every byte past the end of the data reads as this, whatever asks for it.
inline constexpr std::uint8_t MISSING_BYTE = 255;

struct InputStream {
    std::span<const std::uint8_t> bytes;
    bool read_failed = false;    // the file's bytes end where its read failed
    std::uint64_t position = 0;  // may stand past the end, as after any seek
    bool error = false;
};

InputStream stream_over(std::span<const std::uint8_t> bytes, bool read_failed = false);
bool stream_seek(InputStream& stream, std::uint64_t offset);
std::size_t stream_read(InputStream& stream, void* buffer, std::size_t item_size, std::size_t count);
bool stream_error(const InputStream& stream);

// The next `count` bytes or as many as there are; the stream moves past them.
// Inline: the decoders take every packet's bytes through it.
inline std::span<const std::uint8_t> stream_take(InputStream& stream, std::size_t count)
{
    const std::uint64_t size = stream.bytes.size();
    const std::uint64_t left = stream.position < size ? size - stream.position : 0;
    if (left < count) {
        stream.error = stream.error || stream.read_failed;
        if (left == 0)
            return {};
        count = static_cast<std::size_t>(left);
    }
    const auto start = static_cast<std::size_t>(stream.position);
    stream.position += count;
    return stream.bytes.subspan(start, count);
}

inline int stream_getc(InputStream& stream)
{
    const std::span<const std::uint8_t> next = stream_take(stream, 1);
    return next.empty() ? -1 : next[0];
}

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

// Unpacks exactly `count` bytes from the stream into `destination`. Past the
// end of the stream every byte reads as 255 (so a missing control byte is a
// replicate packet of 255). A packet that runs past `count` is still consumed
// whole (the next row starts after it) but its surplus bytes are dropped.
void unpack_byterun1(InputStream& source, std::uint8_t* destination, std::size_t count);
// The same for `rows` rows of `count` bytes, each packed on its own, placed
// one after the other: what that many calls would do, in one.
void unpack_byterun1_rows(InputStream& source, std::uint8_t* destination, std::size_t count, std::size_t rows);

// ---------------------------------------------------------------------------
// Plane conversion: one row of eight plane rows, each `plane_row` bytes apart
// in `planes`, into `width` palette indices. Plane k gives bit k of a pixel;
// the leftmost pixel is the most significant bit of a plane row's first byte.

void planar_to_chunky(const std::uint8_t* planes, std::size_t plane_row, std::size_t width,
                      std::uint8_t* chunky);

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
// 1 when a CAMG chunk of at least 4 bytes says hold-and-modify, else 0.
int is_ham(InputStream& stream);

// No limit on the width for load_lbm and read_lbm.
inline constexpr std::size_t ANY_WIDTH = SIZE_MAX;

struct LbmImage {
    ChunkyImage pixels;  // Width x Height
    Palette palette;     // PALETTE_SIZE bytes; entries the CMAP lacks are 0
    BitMapHeader header{};
};

// Reads an LBM file from its bytes (`read_failed`: reading the file stopped
// on an error after them). Returns FAILURE_NONE with `image` filled in, or
// FAILURE_INVALID, FAILURE_UNDECODABLE or FAILURE_TOO_WIDE (Width over
// `max_width`, found before the body is decoded). Prints nothing.
Failure read_lbm(std::span<const std::uint8_t> bytes, bool read_failed, std::size_t max_width,
                 LbmImage& image);

// Loads the whole file. Returns 0; every failure, including a width over
// `max_width`, is reported and ends the process.
int load_lbm(const char* path, ChunkyImage* pixels_out, Palette* palette_out, BitMapHeader* header,
             std::size_t max_width = ANY_WIDTH);

// ---------------------------------------------------------------------------
// Writer: a PBM FORM with BMHD, CMAP and BODY, rows packed with ByteRun1.

// Offsets of the file the writer makes when it writes a CMAP.
inline constexpr std::size_t PBM_BMHD_END = FORM_HEADER_SIZE + CHUNK_HEADER_SIZE + BMHD_SIZE;
inline constexpr std::size_t PBM_BODY_DATA =
    PBM_BMHD_END + CHUNK_HEADER_SIZE + PALETTE_SIZE + CHUNK_HEADER_SIZE;

struct PbmFile {
    Buffer bytes;
    std::size_t size = 0;
    std::span<const std::uint8_t> view() const { return {bytes.get(), size}; }
};

// Builds the whole FORM in memory, its sizes filled in. Only Width and
// Height are taken from `header`; `palette` may be null (no CMAP). Returns
// FAILURE_NONE, or FAILURE_WRITING for a file larger than a FORM can say.
Failure build_pbm(const std::uint8_t* pixels, const std::uint8_t* palette, const BitMapHeader& header,
                  PbmFile& file);

// Writes the image to `path`. An existing regular file (or one reached
// through symbolic links) is replaced only once the new one is written whole
// and flushed to disk; other existing files (devices, pipes) are written
// directly. Returns 0; a file that cannot be opened ends the process with
// status 5, a failed write with "error writing : " and status 1.
int save_lbm(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette,
             BitMapHeader header);
