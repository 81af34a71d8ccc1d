// Reader: the input stream over a file's bytes, the chunk search, the BMHD
// and CMAP chunks, and loading a whole image.
#include "iffsubs.h"

#include <algorithm>
#include <bit>

#include "platform.h"

// ---------------------------------------------------------------------------
// Input stream

InputStream stream_over(std::span<const std::uint8_t> bytes, bool read_failed)
{
    InputStream stream;
    stream.bytes = bytes;
    stream.read_failed = read_failed;
    return stream;
}

// Like a seek in a file, a seek past the end succeeds; reading there fails.
bool stream_seek(InputStream& stream, std::uint64_t offset)
{
    stream.position = offset;
    return true;
}

// Counts complete items only; a partial last item is taken but not counted.
std::size_t stream_read(InputStream& stream, void* buffer, std::size_t item_size, std::size_t count)
{
    if (item_size == 0 || count == 0)
        return 0;
    const std::size_t wanted = count <= SIZE_MAX / item_size ? item_size * count : SIZE_MAX;
    const std::span<const std::uint8_t> bytes = stream_take(stream, wanted);
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size() / item_size;
}

bool stream_error(const InputStream& stream) { return stream.error; }

// ---------------------------------------------------------------------------
// Chunks

namespace {

using ChunkId = char[ID_SIZE];

bool read_id(InputStream& stream, ChunkId& id) { return stream_read(stream, id, ID_SIZE, 1) == 1; }

bool is_id(const ChunkId& id, std::string_view expected)
{
    return std::string_view(id, ID_SIZE) == expected;
}

bool read_be32(InputStream& stream, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (stream_read(stream, bytes, sizeof bytes, 1) != 1)
        return false;
    value = load_be32(bytes);
    return true;
}

// Checks "FORM" at the start of the file and reads the FORM size.
bool read_form_header(InputStream& stream, std::uint32_t& form_size)
{
    ChunkId id;
    return stream_seek(stream, 0) && read_id(stream, id) && is_id(id, ID_FORM) &&
           read_be32(stream, form_size);
}

// Files hold numbers big-endian; turn a field read in file order into a host
// number.
template <typename Field>
void big_endian_field(Field& field)
{
    if constexpr (std::endian::native == std::endian::little)
        swap_bytes(&field, sizeof field);
}

}  // namespace

int read_form_type(InputStream& stream)
{
    std::uint32_t form_size;
    ChunkId type;
    if (!read_form_header(stream, form_size) || !read_id(stream, type))
        return -1;
    if (is_id(type, ID_PBM))
        return FORM_TYPE_PBM;
    if (is_id(type, ID_ILBM))
        return FORM_TYPE_ILBM;
    return -1;
}

int find_chunk(std::string_view id, InputStream& stream)
{
    std::uint32_t form_size;
    if (!read_form_header(stream, form_size))
        return -1;
    // The bound is FORM size + 12, not the FORM's end at FORM size + 8: a
    // chunk header starting up to 3 bytes past the end is still looked at.
    // Every sum is made in 64 bits, whatever the width of size_t, so no
    // size can wrap the scan back to or before where it stands.
    const std::uint64_t bound = std::uint64_t{form_size} + FORM_HEADER_SIZE;
    std::uint64_t position = FORM_HEADER_SIZE;
    do {
        ChunkId found;
        std::uint32_t size;
        if (!stream_seek(stream, position) || !read_id(stream, found))
            return -1;
        if (is_id(found, id))
            return 0;
        if (!read_be32(stream, size))
            return -1;
        position += std::uint64_t{CHUNK_HEADER_SIZE} + size + (size & 1u);  // odd sizes have a pad byte
        if (position > UINT32_MAX)
            return -1;  // past any offset a FORM can hold
    } while (position < bound);
    return -1;
}

int read_bmhd(BitMapHeader& header, InputStream& stream)
{
    std::uint32_t size;
    BitMapHeader read;
    if (find_chunk(ID_BMHD, stream) != 0 || !read_be32(stream, size) || size != BMHD_SIZE ||
        stream_read(stream, &read, BMHD_SIZE, 1) != 1)
        return -1;
    big_endian_field(read.Width);
    big_endian_field(read.Height);
    big_endian_field(read.Left);
    big_endian_field(read.Top);
    big_endian_field(read.TransparentColor);
    big_endian_field(read.PageWidth);
    big_endian_field(read.PageHeight);
    // An empty image has nothing to center and no buffer to hold it.
    if (read.Width == 0 || read.Height == 0)
        return -1;
    header = read;
    return 0;
}

int read_cmap(InputStream& stream, std::uint8_t* palette, std::size_t max_entries)
{
    std::uint32_t size;
    if (find_chunk(ID_CMAP, stream) != 0 || !read_be32(stream, size))
        return -1;
    // Entries past max_entries, and the stray bytes of a size that is not a
    // multiple of 3, are ignored.
    const std::size_t entries = std::min<std::size_t>(max_entries, size / PALETTE_ENTRY_SIZE);
    return stream_read(stream, palette, PALETTE_ENTRY_SIZE, entries) == entries ? 0 : -1;
}

int find_body(InputStream& stream)
{
    if (find_chunk(ID_BODY, stream) != 0)
        return -1;
    // The BODY size is not trusted: the rows take what the header says they
    // need, and a body cut short reads as 255.
    std::uint32_t ignored_size;
    [[maybe_unused]] const bool have_size = read_be32(stream, ignored_size);
    return 0;
}

// CAMG is optional: looking for it past the bytes of a failed read is no
// failure of its own, so the error indicator is left as it was.
int is_ham(InputStream& stream)
{
    const bool error_before = stream.error;
    std::uint32_t size, mode;
    const bool ham = find_chunk(ID_CAMG, stream) == 0 && read_be32(stream, size) && size >= CAMG_MODE_SIZE &&
                     read_be32(stream, mode) && (mode & CAMG_HAM) != 0;
    stream.error = error_before;
    return ham ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Loading

Failure read_lbm(std::span<const std::uint8_t> bytes, bool read_failed, std::size_t max_width,
                 LbmImage& image)
{
    InputStream stream = stream_over(bytes, read_failed);
    // Entries the CMAP does not hold stay 0.
    image.palette = allocate_zeroed(PALETTE_SIZE);
    std::uint8_t* tmp_p = image.palette.get();
    LBM_ASSERT(tmp_p != NULL);

    BitMapHeader& header = image.header;
    const int form_type = read_form_type(stream);
    if (form_type < 0 || read_bmhd(header, stream) != 0 || read_cmap(stream, tmp_p, PALETTE_ENTRIES) != 0)
        return FAILURE_INVALID;
    // A hold-and-modify ILBM has eight planes, but two of them are not
    // colour: its pixels are no palette indices.
    const bool ham = form_type == FORM_TYPE_ILBM && is_ham(stream) != 0;
    if (find_body(stream) != 0)
        return FAILURE_INVALID;
    // Refused from the header alone, before a body that can never be used is
    // decoded into an image that may be gigabytes large.
    if (header.Planes != CHUNKY_PLANES || ham)
        return FAILURE_UNDECODABLE;
    if (header.Width > max_width)
        return FAILURE_TOO_WIDE;

    // Width and Height are 16-bit, so the product fits any 32-bit size_t.
    image.pixels = allocate_zeroed(std::size_t{header.Width} * header.Height);
    tmp_p = image.pixels.get();
    LBM_ASSERT(tmp_p != NULL);
    if (decode_body(form_type, header, tmp_p, header.Height, stream) != 0)
        return FAILURE_UNDECODABLE;
    return FAILURE_NONE;
}

int load_lbm(const char* path, ChunkyImage* pixels_out, Palette* palette_out, BitMapHeader* header,
             std::size_t max_width)
{
    LbmImage image;
    Failure failure;
    {
        // The file's bytes are dropped as soon as the image is decoded.
        FileContents contents;
        if (const int error_number = read_whole_file(path, contents); error_number != 0)
            end_with_failure(FAILURE_CANNOT_OPEN, {path, error_number, 0});
        // The whole file is held before anything in it is looked at, so a
        // huge input runs out of memory here, however soon its header
        // would have been refused.
        const std::uint8_t* const file_buf = contents.bytes.get();
        LBM_ASSERT(file_buf != NULL);
        failure = read_lbm({file_buf, contents.size}, contents.read_failed, max_width, image);
    }
    if (failure != FAILURE_NONE)
        end_with_failure(failure, {path, 0, max_width});
    *pixels_out = std::move(image.pixels);
    *palette_out = std::move(image.palette);
    *header = image.header;
    return 0;
}
