// Contiguous planes: an ACBM's ABIT, whole planes one after another.
#include "contiguous_planes.h"

#include "decode.h"
#include "planes.h"

namespace iffsubs {

// Copies the whole ABIT into one buffer before converting, because a pixel's bits lie whole planes
// apart rather than side by side.
Failure decode_contiguous_planes(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                                 InputStream& stream)
{
    const WholePlanes planes = allocate_whole_planes(header.Planes, rows, ilbm_plane_row_bytes(header.Width));
    if (!planes.bytes)
        return FAILURE_UNDECODABLE;
    // One copy covers planes.count planes of `rows` plane rows each, so any mask plane after them
    // stays unread.
    stream_copy(stream, planes.plane(0), planes.count * rows * planes.plane_row);
    whole_planes_to_chunky(planes, header.Width, pixels);
    return stream_result(stream);
}

}  // namespace iffsubs
