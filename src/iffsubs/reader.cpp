// The reader: the chunk search, the BMHD and CMAP chunks, and loading a
// whole image. What it takes from a malformed file on purpose, and the
// tests that pin each of those decisions, is listed in docs/quirks.md.
#include "reader.h"

#include <algorithm>
#include <cstring>

#include "decode.h"
#include "platform/platform.h"

namespace iffsubs {

namespace {

// CAMG holds a big-endian 32-bit Amiga display mode. Two of its bits change
// what the planes mean. Hold-and-modify: two of the planes are control bits,
// not palette index bits, so the pixels are no palette indices. Extra
// Half-Brite, with six planes: the sixth plane shows the colour the other
// five pick at half brightness, as palette entries 32 to 63.
constexpr std::string_view ID_CAMG = "CAMG";
constexpr std::size_t CAMG_MODE_SIZE = 4;
constexpr std::uint32_t CAMG_HAM = 0x800;
constexpr std::uint32_t CAMG_EHB = 0x80;
constexpr unsigned EHB_PLANES = 6;
constexpr std::size_t EHB_BASE_ENTRIES = 32;

using ChunkId = char[ID_SIZE];

// `size` bytes into `buffer`, or a failure when the data ends before them
// (what there was of them is taken).
Failure read_exactly(InputStream& stream, void* buffer, std::size_t size)
{
    const std::span<const std::uint8_t> bytes = stream_take(stream, size);
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size() == size ? FAILURE_NONE : FAILURE_INVALID;
}

Failure read_id(InputStream& stream, ChunkId& id) { return read_exactly(stream, id, ID_SIZE); }

bool is_id(const ChunkId& id, std::string_view expected) { return std::string_view(id, ID_SIZE) == expected; }

// A big-endian 32-bit number. Bytes of it past the end of the data read as
// MISSING_BYTE, like every byte there, and make it a failure.
Failure read_be32(InputStream& stream, std::uint32_t& value)
{
    std::memset(&value, MISSING_BYTE, sizeof value);
    const Failure failure = read_exactly(stream, &value, sizeof value);
    big_endian_field(value);
    return failure;
}

// Checks "FORM" at the start of the file and reads the FORM size.
Failure read_form_header(InputStream& stream, std::uint32_t& form_size)
{
    stream_seek(stream, 0);
    ChunkId id;
    if (read_id(stream, id) != FAILURE_NONE || !is_id(id, ID_FORM))
        return FAILURE_INVALID;
    return read_be32(stream, form_size);
}

// What an Extra Half-Brite display shows for entries 32 to 63: entries 0 to
// 31 with each of red, green and blue halved, whatever the CMAP holds there.
void make_half_brite(std::uint8_t* palette)
{
    constexpr std::size_t BASE = EHB_BASE_ENTRIES * PALETTE_ENTRY_SIZE;
    for (std::size_t i = 0; i < BASE; ++i)
        palette[BASE + i] = static_cast<std::uint8_t>(palette[i] >> 1);
}

}  // namespace

// Without a CAMG chunk, or with one whose mode the file cuts short, the
// mode is 0. CAMG is optional: looking for it is no reading of the image, so
// it is done on a copy of the stream, and a look past the bytes of a failed
// read sets no error indicator.
std::uint32_t display_mode(const InputStream& stream)
{
    InputStream look = stream;
    std::uint32_t size = 0, mode = 0;
    if (find_chunk(ID_CAMG, look, size) != FAILURE_NONE || size < CAMG_MODE_SIZE ||
        read_be32(look, mode) != FAILURE_NONE)
        return 0;
    return mode;
}

bool hold_and_modify(std::uint32_t mode) { return (mode & CAMG_HAM) != 0; }

Failure read_form_type(InputStream& stream, FormType& type)
{
    std::uint32_t form_size;
    ChunkId id;
    if (read_form_header(stream, form_size) != FAILURE_NONE || read_id(stream, id) != FAILURE_NONE)
        return FAILURE_INVALID;
    if (is_id(id, ID_PBM)) {
        type = FORM_TYPE_PBM;
        return FAILURE_NONE;
    }
    if (is_id(id, ID_ILBM)) {
        type = FORM_TYPE_ILBM;
        return FAILURE_NONE;
    }
    if (is_id(id, ID_ACBM)) {
        type = FORM_TYPE_ACBM;
        return FAILURE_NONE;
    }
    return FAILURE_INVALID;
}

Failure find_chunk(std::string_view id, InputStream& stream, std::uint32_t& size)
{
    std::uint32_t form_size;
    if (read_form_header(stream, form_size) != FAILURE_NONE)
        return FAILURE_INVALID;
    // The bound is FORM size + 12, not the FORM's end at FORM size + 8: a
    // chunk header starting up to 3 bytes past the end is still looked at.
    // Every sum is made in 64 bits, whatever the width of size_t, so no
    // size can wrap the scan back to or before where it stands.
    const std::uint64_t bound = std::uint64_t{form_size} + FORM_HEADER_SIZE;
    std::uint64_t position = FORM_HEADER_SIZE;
    do {
        stream_seek(stream, position);
        ChunkId found;
        if (read_id(stream, found) != FAILURE_NONE)
            return FAILURE_INVALID;
        // A size cut short by the end of the data is still handed back: its
        // missing bytes make it one that no chunk which follows can meet.
        static_cast<void>(read_be32(stream, size));
        if (is_id(found, id))
            return FAILURE_NONE;
        position += std::uint64_t{CHUNK_HEADER_SIZE} + size + (size & 1u);  // odd sizes have a pad byte
        if (position > UINT32_MAX)
            return FAILURE_INVALID;  // past any offset a FORM can hold
    } while (position < bound);
    return FAILURE_INVALID;
}

Failure read_bmhd(BitMapHeader& header, InputStream& stream)
{
    std::uint32_t size;
    BitMapHeader read;
    if (find_chunk(ID_BMHD, stream, size) != FAILURE_NONE || size != BMHD_SIZE ||
        read_exactly(stream, &read, BMHD_SIZE) != FAILURE_NONE)
        return FAILURE_INVALID;
    big_endian_fields(read);
    // An empty image has nothing to center and no buffer to hold it.
    if (read.Width == 0 || read.Height == 0)
        return FAILURE_INVALID;
    header = read;
    return FAILURE_NONE;
}

Failure read_cmap(InputStream& stream, std::uint8_t* palette, std::size_t max_entries)
{
    std::uint32_t size;
    if (find_chunk(ID_CMAP, stream, size) != FAILURE_NONE)
        return FAILURE_INVALID;
    // Entries past max_entries, and the stray bytes of a size that is not a
    // multiple of 3, are ignored.
    const std::size_t entries = std::min<std::size_t>(max_entries, size / PALETTE_ENTRY_SIZE);
    return read_exactly(stream, palette, entries * PALETTE_ENTRY_SIZE);
}

// The body's size is not trusted: the rows take what the header says they
// need, and a body cut short reads as MISSING_BYTE.
Failure find_body(InputStream& stream)
{
    std::uint32_t ignored_size;
    return find_chunk(ID_BODY, stream, ignored_size);
}

Failure find_abit(InputStream& stream)
{
    std::uint32_t ignored_size;
    return find_chunk(ID_ABIT, stream, ignored_size);
}

// ---------------------------------------------------------------------------
// Loading

Failure read_lbm(std::span<const std::uint8_t> bytes, bool read_failed, std::size_t max_width, LbmImage& image)
{
    InputStream stream = stream_over(bytes, read_failed);
    // Entries the CMAP does not hold stay 0.
    image.palette = allocate_zeroed(PALETTE_SIZE);
    std::uint8_t* tmp_p = image.palette.get();
    if (tmp_p == nullptr)
        return CHECK_FAILED("tmp_p != NULL");

    BitMapHeader& header = image.header;
    FormType form_type = FORM_TYPE_PBM;
    if (read_form_type(stream, form_type) != FAILURE_NONE || read_bmhd(header, stream) != FAILURE_NONE ||
        read_cmap(stream, tmp_p, PALETTE_ENTRIES) != FAILURE_NONE)
        return FAILURE_INVALID;
    // Only Amiga forms carry a display mode; a PBM's CAMG is ignored.
    const std::uint32_t mode = form_type == FORM_TYPE_PBM ? 0 : display_mode(stream);
    if ((form_type == FORM_TYPE_ACBM ? find_abit(stream) : find_body(stream)) != FAILURE_NONE)
        return FAILURE_INVALID;
    // Refused from the header alone, before a body that can never be used is
    // decoded into an image that may be gigabytes large.
    if (!decodable(form_type, header) || hold_and_modify(mode))
        return FAILURE_UNDECODABLE;
    if (header.Width > max_width)
        return FAILURE_TOO_WIDE;
    if ((mode & CAMG_EHB) != 0 && header.Planes == EHB_PLANES)
        make_half_brite(tmp_p);

    // Width and Height are 16-bit, so the product fits any 32-bit size_t.
    image.pixels = allocate_zeroed(std::size_t{header.Width} * header.Height);
    tmp_p = image.pixels.get();
    if (tmp_p == nullptr)
        return CHECK_FAILED("tmp_p != NULL");
    return decode_body(form_type, header, tmp_p, header.Height, stream);
}

void load_lbm(const char* path, ChunkyImage* pixels_out, Palette* palette_out, BitMapHeader* header,
              std::size_t max_width)
{
    LbmImage image;
    Failure failure = FAILURE_NONE;
    {
        // The file's bytes are dropped as soon as the image is decoded.
        platform::FileContents contents;
        if (const int error_number = platform::read_whole_file(path, contents); error_number != 0)
            end_with_failure(FAILURE_CANNOT_OPEN, {path, error_number, 0});
        // The whole file is held before anything in it is looked at, so a
        // huge input runs out of memory here, however soon its header
        // would have been refused.
        const std::uint8_t* const file_buf = contents.bytes.get();
        LBM_ASSERT(file_buf != nullptr, "file_buf != NULL");
        failure = read_lbm({file_buf, contents.size}, contents.read_failed, max_width, image);
    }
    if (failure != FAILURE_NONE)
        end_with_failure(failure, {path, 0, max_width});
    *pixels_out = std::move(image.pixels);
    *palette_out = std::move(image.palette);
    *header = image.header;
}

}  // namespace iffsubs
