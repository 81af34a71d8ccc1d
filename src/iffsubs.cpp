// LBM file module. Sections follow the data: byte order and buffers, failure
// reports, the ByteRun1 codec, the input stream, body decoding, the reader,
// the writer.
#include "iffsubs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

// ---------------------------------------------------------------------------
// Byte order and buffers

void swap_bytes(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < count / 2; ++i)
        std::swap(bytes[i], bytes[count - 1 - i]);
}

namespace {

// Files hold numbers big-endian; turn a field read in file order into a host
// number (and back, since the reversal is its own inverse).
template <typename Field>
void big_endian_field(Field& field)
{
    if constexpr (std::endian::native == std::endian::little)
        swap_bytes(&field, sizeof field);
}

}  // namespace

Buffer allocate_zeroed(std::size_t size)
{
    // calloc leaves large blocks to the kernel's zero pages, so a big image
    // costs nothing until its rows are decoded. A zero size still gets a
    // distinct non-null block.
    return Buffer(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
}

// ---------------------------------------------------------------------------
// Failure reports

namespace {

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The closing line of a failed assertion goes to the terminal itself, not to
// either stream, so it is seen even when both are redirected.
void tell_terminal(std::string_view text)
{
    const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return;
    [[maybe_unused]] const auto written = ::write(tty, text.data(), text.size());
    ::close(tty);
}

// The system's line for a file that cannot be opened: "name: reason", or
// only the reason for an empty name.
[[noreturn]] void fail_cannot_open(const char* path)
{
    std::perror(path);
    std::exit(EXIT_STATUS_CANNOT_OPEN);
}

[[noreturn]] void fail_input(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::exit(EXIT_STATUS_FAILED);
}

// A failed write ends the run; any temporary output is removed on the way out.
[[noreturn]] void fail_writing()
{
    std::printf("error writing : \n");
    std::exit(EXIT_STATUS_FAILED);
}

constexpr const char* MSG_INVALID = "Invalid : Form, Palette, or Body.";
constexpr const char* MSG_UNDECODABLE = "Error decoding LBM.";

}  // namespace

void assertion_failed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, base_name(file), line);
    std::fflush(stderr);
    tell_terminal("ABNORMAL TERMINATION\n");
    std::exit(EXIT_STATUS_ASSERTION);
}

// ---------------------------------------------------------------------------
// ByteRun1 packer
//
// The packer's choices fix the output files byte for byte, so it follows one
// exact recipe: one packet per window of at most 128 bytes, and every
// comparison reads a copy of the window followed by two zero bytes, never the
// source bytes behind the window. That look-ahead is why a window ending in
// zeros acts as if more zeros followed.

namespace {

constexpr std::size_t WINDOW_LOOKAHEAD = 2;

// Length of a replicate packet starting at window[0] == window[1]. A run that
// reaches the end of the window keeps its length; otherwise the comparison
// stopped one byte short of the run's last byte.
std::size_t replicate_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t length = 0;
    while (length != n && window[length] == window[length + 1])
        ++length;
    return length != n ? length + 1 : length;
}

// Length of a literal packet: it ends in front of three equal bytes.
std::size_t literal_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t length = 0;
    while (length != n &&
           !(window[length] == window[length + 1] && window[length + 1] == window[length + 2]))
        ++length;
    return length;
}

}  // namespace

std::size_t pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count)
{
    std::uint8_t window[BYTERUN1_MAX_PACKET + WINDOW_LOOKAHEAD];
    std::size_t packed = 0;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(BYTERUN1_MAX_PACKET, count - done);
        std::memcpy(window, source + done, n);
        window[n] = 0;
        window[n + 1] = 0;
        std::size_t length;
        if (window[0] == window[1]) {
            length = replicate_length(window, n);
            destination[packed++] = static_cast<std::uint8_t>(1 - static_cast<int>(length));
            destination[packed++] = window[0];
        } else {
            length = literal_length(window, n);
            destination[packed++] = static_cast<std::uint8_t>(length - 1);
            std::memcpy(destination + packed, window, length);
            packed += length;
        }
        done += length;
    }
    return packed;
}

// ---------------------------------------------------------------------------
// Input stream

bool open_input(InputStream& stream, const char* path)
{
    stream.file.reset(std::fopen(path, "rb"));
    return stream.file != nullptr;
}

bool stream_seek(InputStream& stream, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(LONG_MAX))
        return false;
    return std::fseek(stream.file.get(), static_cast<long>(offset), SEEK_SET) == 0;
}

std::size_t stream_read(InputStream& stream, void* buffer, std::size_t item_size, std::size_t count)
{
    return std::fread(buffer, item_size, count, stream.file.get());
}

bool stream_error(const InputStream& stream) { return std::ferror(stream.file.get()) != 0; }

// ---------------------------------------------------------------------------
// Body decoding

namespace {

// Takes exactly one row, or one plane row, from the stream. Compression 1 is
// ByteRun1; every other value means the bytes are stored as they are. The
// stream's -1 at end of file lands in the row as 255.
void read_stream_row(InputStream& stream, const BitMapHeader& header, std::uint8_t* row,
                     std::size_t length)
{
    if (header.Compression == COMPRESSION_BYTERUN1) {
        unpack_byterun1([](InputStream& s) { return stream_getc(s); }, stream, row, length);
        return;
    }
    for (std::size_t i = 0; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(stream_getc(stream));
}

// Turns one row of eight plane rows into palette indices, eight pixels per
// byte of each plane row. Plane k holds bit k of the index; the leftmost pixel
// is the most significant bit.
void planar_to_chunky(const std::uint8_t* planes, std::size_t plane_row, std::size_t width,
                      std::uint8_t* chunky)
{
    for (std::size_t group = 0; 8 * group < width; ++group) {
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned mask = 0x80u >> i;
            unsigned pixel = 0;
            for (unsigned k = 0; k < CHUNKY_PLANES; ++k)
                if (planes[k * plane_row + group] & mask)
                    pixel |= 1u << k;
            chunky[8 * group + i] = static_cast<std::uint8_t>(pixel);
        }
    }
}

int stream_result(const InputStream& stream) { return stream_error(stream) ? -1 : 0; }

}  // namespace

int decode_pbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                    InputStream& stream)
{
    const std::size_t width = header.Width;
    const Buffer row = allocate_zeroed(width + 2);
    if (!row || header.Planes != CHUNKY_PLANES)
        return -1;
    for (std::size_t r = 0; r < rows; ++r) {
        // An odd-width row's pad byte is read and dropped.
        read_stream_row(stream, header, row.get(), pbm_row_bytes(width));
        std::memcpy(pixels + r * width, row.get(), width);
    }
    return stream_result(stream);
}

int decode_ilbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                     InputStream& stream)
{
    if (header.Planes != CHUNKY_PLANES)
        return -1;
    const std::size_t width = header.Width;
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    // A mask plane row follows the colour planes of every row; it carries no
    // colour, but it must be read to reach the next row.
    const std::size_t plane_rows = CHUNKY_PLANES + (header.Masking == MASKING_HAS_MASK ? 1u : 0u);
    const Buffer planes = allocate_zeroed(plane_rows * plane_row);
    const Buffer chunky = allocate_zeroed((width + 7) / 8 * 8);
    if (!planes || !chunky)
        return -1;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < plane_rows; ++k)
            read_stream_row(stream, header, planes.get() + k * plane_row, plane_row);
        planar_to_chunky(planes.get(), plane_row, width, chunky.get());
        std::memcpy(pixels + r * width, chunky.get(), width);
    }
    return stream_result(stream);
}

int decode_body(int form_type, const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                InputStream& stream)
{
    switch (form_type) {
    case FORM_TYPE_PBM: return decode_pbm_body(header, pixels, rows, stream);
    case FORM_TYPE_ILBM: return decode_ilbm_body(header, pixels, rows, stream);
    default: return -1;
    }
}

// ---------------------------------------------------------------------------
// Reader

namespace {

using ChunkId = char[ID_SIZE];

bool read_id(InputStream& stream, ChunkId& id) { return stream_read(stream, id, ID_SIZE, 1) == 1; }

bool is_id(const ChunkId& id, std::string_view expected)
{
    return std::string_view(id, ID_SIZE) == expected;
}

bool read_be32(InputStream& stream, std::uint32_t& value)
{
    if (stream_read(stream, &value, sizeof value, 1) != 1)
        return false;
    big_endian_field(value);
    return true;
}

// Checks "FORM" at the start of the file and reads the FORM size.
bool read_form_header(InputStream& stream, std::uint32_t& form_size)
{
    ChunkId id;
    return stream_seek(stream, 0) && read_id(stream, id) && is_id(id, ID_FORM) &&
           read_be32(stream, form_size);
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
    // Sums are 64-bit so no size can wrap the scan back to the start.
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
        position += CHUNK_HEADER_SIZE + size + (size & 1u);  // odd sizes have a pad byte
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

int load_lbm(const char* path, ChunkyImage* pixels_out, Palette* palette_out, BitMapHeader* header)
{
    InputStream stream;
    if (!open_input(stream, path))
        fail_cannot_open(path);

    // Entries the CMAP does not hold stay 0.
    *palette_out = allocate_zeroed(PALETTE_SIZE);
    std::uint8_t* tmp_p = palette_out->get();
    LBM_ASSERT(tmp_p != NULL);

    const int form_type = read_form_type(stream);
    if (form_type < 0 || read_bmhd(*header, stream) != 0 ||
        read_cmap(stream, tmp_p, PALETTE_ENTRIES) != 0 || find_body(stream) != 0)
        fail_input(MSG_INVALID);

    // Width and Height are 16-bit, so the product fits any 32-bit size_t.
    *pixels_out = allocate_zeroed(std::size_t{header->Width} * header->Height);
    tmp_p = pixels_out->get();
    LBM_ASSERT(tmp_p != NULL);

    if (decode_body(form_type, *header, tmp_p, header->Height, stream) != 0)
        fail_input(MSG_UNDECODABLE);
    return 0;
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// Placeholder for the FORM and BODY sizes until the body's length is known.
constexpr std::string_view SIZE_PLACEHOLDER = "1234";
constexpr std::uint8_t MASKING_NONE = 0;
constexpr std::uint32_t ASPECT_ONE_TO_ONE = 0x0101;  // XAspect 1, YAspect 1
// The byte behind an odd-width row, packed as its pad byte.
constexpr std::uint8_t ROW_PAD_BYTE = 255;

bool write_bytes(int descriptor, const void* data, std::size_t size)
{
    const ssize_t written = ::write(descriptor, data, size);
    return written >= 0 && static_cast<std::size_t>(written) == size;
}

bool write_id(int descriptor, std::string_view id) { return write_bytes(descriptor, id.data(), id.size()); }

template <typename Field>
bool write_fields(int descriptor, std::initializer_list<std::uint32_t> values)
{
    for (const std::uint32_t value : values) {
        auto field = static_cast<Field>(value);
        big_endian_field(field);
        if (!write_bytes(descriptor, &field, sizeof field))
            return true;
    }
    return false;
}

bool seek_to(int descriptor, off_t offset) { return ::lseek(descriptor, offset, SEEK_SET) == offset; }

// "FORM" with a placeholder size, the form type, and the whole BMHD chunk.
// Every field but the size is fixed by the writer.
bool write_form_and_bmhd(int descriptor, const BitMapHeader& header)
{
    const std::uint32_t w = header.Width;
    const std::uint32_t h = header.Height;
    return write_id(descriptor, ID_FORM) && write_id(descriptor, SIZE_PLACEHOLDER) &&
           write_id(descriptor, ID_PBM) && write_id(descriptor, ID_BMHD) &&
           !write_be32s(descriptor, {BMHD_SIZE}) && !write_be16s(descriptor, {w, h, 0, 0}) &&
           !write_u8s(descriptor, {CHUNKY_PLANES, MASKING_NONE, COMPRESSION_BYTERUN1, 0}) &&
           !write_be16s(descriptor, {0, ASPECT_ONE_TO_ONE, w, h});
}

bool write_cmap(int descriptor, const std::uint8_t* palette)
{
    return write_id(descriptor, ID_CMAP) && !write_be32s(descriptor, {PALETTE_SIZE}) &&
           write_bytes(descriptor, palette, PALETTE_SIZE);
}

// Packs and writes every row, one write per row. Memory is one row and one
// packed row, whatever the height.
bool write_rows(int descriptor, const std::uint8_t* pixels, const BitMapHeader& header)
{
    const std::size_t width = header.Width;
    const std::size_t row_bytes = pbm_row_bytes(width);
    const std::size_t comp_size = byterun1_worst_case(row_bytes);
    const Buffer scan_buf = allocate_zeroed(row_bytes + 1);
    const Buffer comp_buf = allocate_zeroed(comp_size);
    LBM_ASSERT(scan_buf != NULL && comp_buf != NULL);
    for (std::size_t row = 0; row < header.Height; ++row) {
        std::memcpy(scan_buf.get(), pixels + row * width, width);
        scan_buf[width] = ROW_PAD_BYTE;
        const std::size_t n = pack_byterun1(comp_buf.get(), scan_buf.get(), row_bytes);
        LBM_ASSERT(n <= comp_size);
        if (!write_bytes(descriptor, comp_buf.get(), n))
            return false;
    }
    return true;
}

// Fills in the FORM size (counting the pad byte) and the BODY size (not
// counting it), once the body's end is known.
bool patch_sizes(int descriptor, off_t body_start, off_t end)
{
    const auto padded_end = static_cast<std::uint64_t>(end) + (static_cast<std::uint64_t>(end) & 1u);
    if (padded_end - CHUNK_HEADER_SIZE > UINT32_MAX)
        return false;  // larger than a FORM can say
    const auto form_size = static_cast<std::uint32_t>(padded_end - CHUNK_HEADER_SIZE);
    const auto body_size = static_cast<std::uint32_t>(end - body_start);
    return ((end & 1) == 0 || !write_u8s(descriptor, {0})) && seek_to(descriptor, FORM_SIZE_OFFSET) &&
           !write_be32s(descriptor, {form_size}) &&
           seek_to(descriptor, body_start - static_cast<off_t>(CHUNK_SIZE_FIELD)) &&
           !write_be32s(descriptor, {body_size});
}

}  // namespace

bool write_be32s(int descriptor, std::initializer_list<std::uint32_t> values)
{
    return write_fields<std::uint32_t>(descriptor, values);
}

bool write_be16s(int descriptor, std::initializer_list<std::uint32_t> values)
{
    return write_fields<std::uint16_t>(descriptor, values);
}

bool write_u8s(int descriptor, std::initializer_list<std::uint32_t> values)
{
    return write_fields<std::uint8_t>(descriptor, values);
}

int write_pbm(const std::uint8_t* pixels, const std::uint8_t* palette, const BitMapHeader& header,
              int descriptor)
{
    if (!write_form_and_bmhd(descriptor, header) || (palette != nullptr && !write_cmap(descriptor, palette)) ||
        !write_id(descriptor, ID_BODY) || !write_id(descriptor, SIZE_PLACEHOLDER))
        return -1;
    const off_t body_start = ::lseek(descriptor, 0, SEEK_CUR);
    if (body_start < 0 || !write_rows(descriptor, pixels, header))
        return -1;
    const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
    return end >= 0 && patch_sizes(descriptor, body_start, end) ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Replacing the output
//
// A run that fails half way must not leave a truncated image behind, least
// of all when the output is also the input. So a regular (or missing) output
// is written to a new, exclusively created file beside it and renamed over it
// only when every write, the flush to disk and the close have succeeded.

namespace {

// The temporary file while it is being written; removed at exit, whatever
// ends the process, unless it has been renamed into place.
std::string pending_temporary;

void remove_pending_temporary()
{
    if (!pending_temporary.empty())
        ::unlink(pending_temporary.c_str());
}

mode_t ordinary_new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where a replacement goes and which permission bits it gets: an existing
// file keeps its own, with a symbolic link followed to the file it names.
struct Replacement {
    std::string target;
    mode_t mode;
};

Replacement plan_replacement(const char* path, const struct stat& existing, bool exists)
{
    if (!exists)
        return {path, ordinary_new_file_mode()};
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path, nullptr));
    return {resolved ? resolved.get() : path, existing.st_mode & 0777};
}

// A replacement may not overwrite what an ordinary open for writing would
// refuse, such as a read-only file.
void check_writable(const char* path)
{
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        fail_cannot_open(path);
    ::close(descriptor);
}

int create_temporary_beside(const std::string& target)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::string name = (folder.empty() ? std::string(".") : folder.string()) + "/.lbm640-XXXXXX";
    const int descriptor = ::mkstemp(name.data());  // exclusive, unpredictable name
    if (descriptor >= 0) {
        static const bool registered = std::atexit(remove_pending_temporary) == 0;
        (void)registered;
        pending_temporary = name;
    }
    return descriptor;
}

void replace_output(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette,
                    const BitMapHeader& header, const Replacement& plan)
{
    const int descriptor = create_temporary_beside(plan.target);
    if (descriptor < 0)
        fail_cannot_open(path);
    if (::fchmod(descriptor, plan.mode) != 0 || write_pbm(pixels, palette, header, descriptor) != 0 ||
        ::fsync(descriptor) != 0 || ::close(descriptor) != 0 ||
        std::rename(pending_temporary.c_str(), plan.target.c_str()) != 0)
        fail_writing();
    pending_temporary.clear();
}

// Devices and pipes cannot be replaced; they are written as they are.
void write_directly(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette,
                    const BitMapHeader& header)
{
    const int descriptor = ::open(path, O_RDWR | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        fail_cannot_open(path);
    if (write_pbm(pixels, palette, header, descriptor) != 0 || ::close(descriptor) != 0)
        fail_writing();
}

}  // namespace

int save_lbm(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette,
             BitMapHeader header)
{
    struct stat existing {};
    const bool exists = ::stat(path, &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        write_directly(path, pixels, palette, header);
        return 0;
    }
    if (exists)
        check_writable(path);
    replace_output(path, pixels, palette, header, plan_replacement(path, existing, exists));
    return 0;
}
