// Body decoding: which decoder a body takes, and the two whose rows come one
// after another: PBM rows and interleaved ILBM plane rows, packed or stored.
#include "decode.h"

#include <cstring>

#include "byterun1.h"
#include "contiguous_planes.h"
#include "planes.h"
#include "vertical_runs.h"

namespace iffsubs {

namespace {

// Takes exactly `rows` rows, or plane rows, of `length` bytes from the
// stream, into consecutive rows at `row`, behind which `slack` bytes may be
// written as scratch. Compression 1 is ByteRun1, every row packed on its
// own; every other value means the bytes are stored as they are. Bytes past
// the end of the stream read as MISSING_BYTE.
void read_stream_rows(InputStream& stream, const BitMapHeader& header, std::uint8_t* row, std::size_t length,
                      std::size_t rows, std::size_t slack = 0)
{
    if (header.Compression == COMPRESSION_BYTERUN1)
        unpack_byterun1_rows(stream, row, length, rows, slack);
    else
        stream_copy(stream, row, length * rows);
}

Failure decode_pbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows, InputStream& stream)
{
    const std::size_t width = header.Width;
    // Even-width rows are stored just as the image holds them; an odd-width
    // row's pad byte is read into a row of its own and dropped.
    if (width % 2 == 0) {
        read_stream_rows(stream, header, pixels, width, rows);
        return stream_result(stream);
    }
    const Buffer row = allocate_uninitialized(pbm_row_bytes(width) + UNPACK_SLACK);
    if (!row)
        return FAILURE_UNDECODABLE;
    for (std::size_t r = 0; r < rows; ++r) {
        read_stream_rows(stream, header, row.get(), pbm_row_bytes(width), 1, UNPACK_SLACK);
        std::memcpy(pixels + r * width, row.get(), width);
    }
    return stream_result(stream);
}

// Each row is Planes plane rows, then a mask plane row when Masking is 1,
// which carries no colour but must be read to reach the next row. They are
// read into one buffer behind a row of zeros, for the planes the picture
// lacks, and ahead of the unpacker's slack.
Failure decode_ilbm_body(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows, InputStream& stream)
{
    const std::size_t width = header.Width;
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    const std::size_t stored_rows = header.Planes + (header.Masking == MASKING_HAS_MASK ? 1u : 0u);
    const Buffer planes = allocate_zeroed((1 + stored_rows) * plane_row + UNPACK_SLACK);
    if (!planes)
        return FAILURE_UNDECODABLE;
    std::uint8_t* const stored = planes.get() + plane_row;
    const PlaneRows image_row = plane_rows_at(stored, plane_row, header.Planes, planes.get());
    for (std::size_t r = 0; r < rows; ++r) {
        read_stream_rows(stream, header, stored, plane_row, stored_rows, UNPACK_SLACK);
        planar_to_chunky(image_row, width, pixels + r * width);
    }
    return stream_result(stream);
}

}  // namespace

Failure stream_result(const InputStream& stream) { return stream_error(stream) ? FAILURE_UNDECODABLE : FAILURE_NONE; }

bool decodable(FormType form_type, const BitMapHeader& header)
{
    const bool known = form_type == FORM_TYPE_PBM || form_type == FORM_TYPE_ILBM || form_type == FORM_TYPE_ACBM;
    return known && header.Planes >= 1 && header.Planes <= CHUNKY_PLANES;
}

Failure decode_body(FormType form_type, const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                    InputStream& stream)
{
    if (!decodable(form_type, header))
        return FAILURE_UNDECODABLE;
    if (form_type == FORM_TYPE_PBM)
        return decode_pbm_body(header, pixels, rows, stream);
    if (form_type == FORM_TYPE_ACBM)
        return decode_contiguous_planes(header, pixels, rows, stream);
    if (header.Compression == COMPRESSION_VERTICAL_RUNS)
        return decode_vertical_runs(header, pixels, rows, stream);
    return decode_ilbm_body(header, pixels, rows, stream);
}

}  // namespace iffsubs
