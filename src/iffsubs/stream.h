// The input stream: a view over a file's bytes, read whole beforehand, with
// a position and an error indicator. Only the operations here move the
// position or set the indicator; everyone else reads them.
//
// Bytes past the end are missing: a row or a chunk size that reaches there
// reads each of them as MISSING_BYTE, a field that must be whole fails. The
// indicator is set only when a read reaches past the bytes of a file whose
// reading ended in an error, which is where reading the file itself would
// have failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace iffsubs {

inline constexpr std::uint8_t MISSING_BYTE = 255;

struct InputStream {
    std::span<const std::uint8_t> bytes;
    bool read_failed = false;    // the file's bytes end where its read failed
    std::uint64_t position = 0;  // may stand past the end, as after any seek
    bool error = false;
};

InputStream stream_over(std::span<const std::uint8_t> bytes, bool read_failed = false);
bool stream_error(const InputStream& stream);

// Like a seek in a file, a seek past the end succeeds; reading there finds
// nothing.
inline void stream_seek(InputStream& stream, std::uint64_t offset) { stream.position = offset; }

// A read reached past the end of the bytes: an error when their reading
// failed there.
inline void stream_read_past_end(InputStream& stream) { stream.error = stream.error || stream.read_failed; }

// The bytes from the position to the end; none when it stands past the end.
inline std::span<const std::uint8_t> stream_rest(const InputStream& stream)
{
    const std::uint64_t size = stream.bytes.size();
    return stream.position < size ? stream.bytes.subspan(static_cast<std::size_t>(stream.position))
                                  : std::span<const std::uint8_t>{};
}

// Moves past `count` bytes of stream_rest, which a reader of its own (the
// unpacker) has consumed; `past_end`: that reader wanted bytes beyond them.
inline void stream_skip(InputStream& stream, std::size_t count, bool past_end)
{
    stream.position += count;
    if (past_end)
        stream_read_past_end(stream);
}

// The next `count` bytes or as many as there are; the stream moves past them.
// Inline: the reader takes every field, and the decoders every stored row,
// through it.
inline std::span<const std::uint8_t> stream_take(InputStream& stream, std::size_t count)
{
    const std::uint64_t size = stream.bytes.size();
    const std::uint64_t left = stream.position < size ? size - stream.position : 0;
    if (left < count) {
        stream_read_past_end(stream);
        count = static_cast<std::size_t>(left);
    }
    if (count == 0)
        return {};
    const auto start = static_cast<std::size_t>(stream.position);
    stream.position += count;
    return stream.bytes.subspan(start, count);
}

// Copies the next `count` bytes to `destination`, those past the end as
// MISSING_BYTE; the stream moves past them.
void stream_copy(InputStream& stream, std::uint8_t* destination, std::size_t count);

}  // namespace iffsubs
