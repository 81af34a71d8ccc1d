// Body decoding: PBM and ILBM rows, packed or stored, into one byte per pixel.
#include "decode.h"

#include <cstring>

#include "byterun1.h"
#include "planes.h"

namespace iffsubs {

namespace {

// Takes exactly `rows` rows, or plane rows, of `length` bytes from the
// stream, into consecutive rows at `row`. Compression 1 is ByteRun1, every
// row packed on its own; every other value means the bytes are stored as
// they are. Bytes past the end of the stream read as MISSING_BYTE.
void read_stream_rows(InputStream& stream, const BitMapHeader& header, std::uint8_t* row, std::size_t length,
                      std::size_t rows)
{
    if (header.Compression == COMPRESSION_BYTERUN1) {
        unpack_byterun1_rows(stream, row, length, rows);
        return;
    }
    const std::size_t total = length * rows;
    const std::span<const std::uint8_t> stored = stream_take(stream, total);
    if (!stored.empty())
        std::memcpy(row, stored.data(), stored.size());
    std::memset(row + stored.size(), MISSING_BYTE, total - stored.size());
}

Failure stream_result(const InputStream& stream) { return stream_error(stream) ? FAILURE_UNDECODABLE : FAILURE_NONE; }

Failure decode_pbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows, InputStream& stream)
{
    const std::size_t width = header.Width;
    // Even-width rows are stored just as the image holds them; an odd-width
    // row's pad byte is read into a row of its own and dropped.
    if (width % 2 == 0) {
        read_stream_rows(stream, header, pixels, width, rows);
        return stream_result(stream);
    }
    const Buffer row = allocate_uninitialized(pbm_row_bytes(width));
    if (!row)
        return FAILURE_UNDECODABLE;
    for (std::size_t r = 0; r < rows; ++r) {
        read_stream_rows(stream, header, row.get(), pbm_row_bytes(width), 1);
        std::memcpy(pixels + r * width, row.get(), width);
    }
    return stream_result(stream);
}

Failure decode_ilbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows, InputStream& stream)
{
    const std::size_t width = header.Width;
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    // A mask plane row follows the colour planes of every row; it carries no
    // colour, but it must be read to reach the next row.
    const std::size_t plane_rows = CHUNKY_PLANES + (header.Masking == MASKING_HAS_MASK ? 1u : 0u);
    const Buffer planes = allocate_uninitialized(plane_rows * plane_row);
    if (!planes)
        return FAILURE_UNDECODABLE;
    for (std::size_t r = 0; r < rows; ++r) {
        read_stream_rows(stream, header, planes.get(), plane_row, plane_rows);
        planar_to_chunky(planes.get(), plane_row, width, pixels + r * width);
    }
    return stream_result(stream);
}

}  // namespace

bool decodable(FormType form_type, const BitMapHeader& header)
{
    return (form_type == FORM_TYPE_PBM || form_type == FORM_TYPE_ILBM) && header.Planes == CHUNKY_PLANES;
}

Failure decode_body(FormType form_type, const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                    InputStream& stream)
{
    if (!decodable(form_type, header))
        return FAILURE_UNDECODABLE;
    return form_type == FORM_TYPE_ILBM ? decode_ilbm_body(header, pixels, rows, stream)
                                       : decode_pbm_body(header, pixels, rows, stream);
}

}  // namespace iffsubs
