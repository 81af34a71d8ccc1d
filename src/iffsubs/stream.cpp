// The input stream over a file's bytes.
#include "stream.h"

#include <cstring>

namespace iffsubs {

// read_failed tells stream_take that these bytes end where reading failed, so a read past them
// sets the error indicator.
InputStream stream_over(std::span<const std::uint8_t> bytes, bool read_failed)
{
    InputStream stream;
    stream.bytes = bytes;
    stream.read_failed = read_failed;
    return stream;
}

bool stream_error(const InputStream& stream) { return stream.error; }

// For example, with count 10 and 4 bytes left, 4 bytes are copied and the last 6 are set to
// MISSING_BYTE.
void stream_copy(InputStream& stream, std::uint8_t* destination, std::size_t count)
{
    const std::span<const std::uint8_t> taken = stream_take(stream, count);
    if (!taken.empty())
        std::memcpy(destination, taken.data(), taken.size());
    std::memset(destination + taken.size(), MISSING_BYTE, count - taken.size());
}

}  // namespace iffsubs
