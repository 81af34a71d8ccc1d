// Byte order: numbers move between the file's order and the host's by
// reversing their bytes on a little-endian host.
#include "format.h"

#include <utility>

namespace iffsubs {

void swap_bytes(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < count / 2; ++i)
        std::swap(bytes[i], bytes[count - 1 - i]);
}

void big_endian_fields(BitMapHeader& header)
{
    big_endian_field(header.Width);
    big_endian_field(header.Height);
    big_endian_field(header.Left);
    big_endian_field(header.Top);
    big_endian_field(header.TransparentColor);
    big_endian_field(header.PageWidth);
    big_endian_field(header.PageHeight);
}

}  // namespace iffsubs
