// The input stream over a file's bytes.
#include "stream.h"

namespace iffsubs {

InputStream stream_over(std::span<const std::uint8_t> bytes, bool read_failed)
{
    InputStream stream;
    stream.bytes = bytes;
    stream.read_failed = read_failed;
    return stream;
}

bool stream_error(const InputStream& stream) { return stream.error; }

}  // namespace iffsubs
