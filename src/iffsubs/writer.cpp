// Writer: a PBM FORM assembled in memory with its sizes known, then handed
// to the host to be written in a few large writes.
#include "writer.h"

#include <cstring>
#include <string_view>

#include "byterun1.h"
#include "platform/platform.h"

namespace iffsubs {

namespace {

constexpr std::uint8_t MASKING_NONE = 0;
constexpr std::uint8_t ASPECT_ONE_TO_ONE = 1;  // XAspect and YAspect
// The byte behind an odd-width row, packed as its pad byte.
constexpr std::uint8_t ROW_PAD_BYTE = 255;

// Appends to a buffer whose size was checked beforehand.
struct Cursor {
    std::uint8_t* at;
    void id(std::string_view id)
    {
        std::memcpy(at, id.data(), ID_SIZE);
        at += ID_SIZE;
    }
    // A number of the field's width, in the file's byte order.
    template <typename Field>
    void number(Field value)
    {
        big_endian_field(value);
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    }
    void bytes(const std::uint8_t* data, std::size_t size)
    {
        std::memcpy(at, data, size);
        at += size;
    }
};

// "FORM" (its size filled in at the end), the form type, and the BMHD chunk.
// Every field but the size is fixed by the writer.
void put_form_and_bmhd(Cursor& out, const BitMapHeader& header)
{
    out.id(ID_FORM);
    out.number(std::uint32_t{0});
    out.id(ID_PBM);
    out.id(ID_BMHD);
    out.number(std::uint32_t{BMHD_SIZE});
    BitMapHeader written{.Width = header.Width,
                         .Height = header.Height,
                         .Left = 0,
                         .Top = 0,
                         .Planes = CHUNKY_PLANES,
                         .Masking = MASKING_NONE,
                         .Compression = COMPRESSION_BYTERUN1,
                         .Pad = 0,
                         .TransparentColor = 0,
                         .XAspect = ASPECT_ONE_TO_ONE,
                         .YAspect = ASPECT_ONE_TO_ONE,
                         .PageWidth = static_cast<std::int16_t>(header.Width),
                         .PageHeight = static_cast<std::int16_t>(header.Height)};
    big_endian_fields(written);
    out.bytes(reinterpret_cast<const std::uint8_t*>(&written), BMHD_SIZE);
}

void put_cmap(Cursor& out, const std::uint8_t* palette)
{
    out.id(ID_CMAP);
    out.number(std::uint32_t{PALETTE_SIZE});
    out.bytes(palette, PALETTE_SIZE);
}

// Packs every row on its own from `pixels` into `out`, which has room for
// each at the packer's worst case, and moves `out` past them. An even-width
// row is packed where it lies; an odd-width one is copied into `scan_buf`
// first, so that its pad byte can follow it.
Failure put_rows(std::uint8_t*& out, const std::uint8_t* pixels, const BitMapHeader& header)
{
    const std::size_t width = header.Width;
    const std::size_t row_bytes = pbm_row_bytes(width);
    const bool padded = row_bytes != width;
    Buffer scan_buf;
    if (padded) {
        scan_buf = allocate_uninitialized(row_bytes);
        if (scan_buf == nullptr)
            return CHECK_FAILED("scan_buf != NULL && comp_buf != NULL");
    }
    for (std::size_t row = 0; row < header.Height; ++row) {
        const std::uint8_t* source = pixels + row * width;
        if (padded) {
            std::memcpy(scan_buf.get(), source, width);
            scan_buf[width] = ROW_PAD_BYTE;
            source = scan_buf.get();
        }
        const std::size_t n = pack_byterun1(out, source, row_bytes);
        // The printed condition is the bound a 640-wide row has always been
        // held to; the check is the packer's own worst case.
        if (n > byterun1_worst_case(row_bytes))
            return CHECK_FAILED("n < bmhd.Width * 2");
        out += n;
    }
    return FAILURE_NONE;
}

// The largest file the rows can make: every row at the packer's worst case,
// and the pad byte.
std::uint64_t worst_case_size(const BitMapHeader& header, bool with_cmap)
{
    const std::uint64_t prefix = with_cmap ? PBM_BODY_DATA : PBM_BODY_DATA - CHUNK_HEADER_SIZE - PALETTE_SIZE;
    return prefix + std::uint64_t{header.Height} * byterun1_worst_case(pbm_row_bytes(header.Width)) + 1;
}

}  // namespace

Failure build_pbm(const std::uint8_t* pixels, const std::uint8_t* palette, const BitMapHeader& header, PbmFile& file)
{
    const std::uint64_t worst = worst_case_size(header, palette != nullptr);
    if (worst > SIZE_MAX)
        return FAILURE_WRITING;
    file.bytes = allocate_uninitialized(static_cast<std::size_t>(worst));
    if (file.bytes == nullptr)
        return CHECK_FAILED("file.bytes != NULL");
    Cursor out{file.bytes.get()};
    put_form_and_bmhd(out, header);
    if (palette != nullptr)
        put_cmap(out, palette);
    out.id(ID_BODY);
    out.number(std::uint32_t{0});
    std::uint8_t* const body = out.at;
    if (const Failure failure = put_rows(out.at, pixels, header); failure != FAILURE_NONE)
        return failure;
    // The FORM size counts the pad byte behind an odd body; the BODY size
    // does not.
    const auto body_size = static_cast<std::uint64_t>(out.at - body);
    if ((out.at - file.bytes.get()) % 2 != 0)
        out.number(std::uint8_t{0});
    file.size = static_cast<std::size_t>(out.at - file.bytes.get());
    if (file.size - CHUNK_HEADER_SIZE > UINT32_MAX)
        return FAILURE_WRITING;  // larger than a FORM can say
    Cursor form_size{file.bytes.get() + FORM_SIZE_OFFSET};
    form_size.number(static_cast<std::uint32_t>(file.size - CHUNK_HEADER_SIZE));
    Cursor body_size_field{body - CHUNK_SIZE_FIELD};
    body_size_field.number(static_cast<std::uint32_t>(body_size));
    return FAILURE_NONE;
}

void save_lbm(const char* path, const std::uint8_t* pixels, const std::uint8_t* palette, BitMapHeader header)
{
    PbmFile file;
    if (const Failure failure = build_pbm(pixels, palette, header, file); failure != FAILURE_NONE)
        end_with_failure(failure, {path, 0, 0});
    const platform::WriteResult result = platform::write_output_file(path, file.view());
    if (result.outcome == platform::WriteOutcome::cannot_open)
        end_with_failure(FAILURE_CANNOT_OPEN, {path, result.error_number, 0});
    if (result.outcome != platform::WriteOutcome::written)
        end_with_failure(FAILURE_WRITING, {path, 0, 0});
}

}  // namespace iffsubs
