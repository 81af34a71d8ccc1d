// Vertical word runs: an ILBM body of Compression 2, one VDAT chunk a plane.
// Each plane's words are first laid down in the order the commands give
// them, column after column, where runs and copies are plain fills and
// copies; then the columns are turned into plane rows.
#include "vertical_runs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "decode.h"
#include "planes.h"
#include "short_moves.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iffsubs {

namespace {

constexpr std::string_view ID_VDAT = "VDAT";
constexpr std::uint8_t BYTE_PAST_CONTENT = 0xFF;
constexpr std::size_t WORD_SIZE = 2;

// A chunk's content, what the file holds of it; bytes past its end read as
// BYTE_PAST_CONTENT. Offsets are 64-bit so that no host wraps them; one
// inside the content fits a size_t.
struct Content {
    std::span<const std::uint8_t> bytes;
    const std::uint8_t* at_offset(std::uint64_t at) const { return bytes.data() + static_cast<std::size_t>(at); }
    std::uint8_t byte(std::uint64_t at) const { return at < bytes.size() ? *at_offset(at) : BYTE_PAST_CONTENT; }
    std::uint16_t word(std::uint64_t at) const
    {
        if (at + 1 < bytes.size())
            return static_cast<std::uint16_t>(at_offset(at)[0] << 8 | at_offset(at)[1]);
        return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
    }
    // The word at `at` as its two bytes lie in memory, in the file's order.
    std::uint16_t stored_word(std::uint64_t at) const
    {
        std::uint16_t word;
        if (at + 1 < bytes.size()) {
            std::memcpy(&word, at_offset(at), WORD_SIZE);
        } else {
            const std::uint8_t pair[WORD_SIZE] = {byte(at), byte(at + 1)};
            std::memcpy(&word, pair, WORD_SIZE);
        }
        return word;
    }
    // How many whole words there are from `at` on.
    std::uint64_t words_from(std::uint64_t at) const { return at < bytes.size() ? (bytes.size() - at) / 2 : 0; }
};

// A plane's words in the order the commands give them, each as its two
// bytes in the file's order: word column 0 top to bottom, then column 1...
// The buffer holds COLUMN_SLACK bytes more than the words.
constexpr std::size_t COLUMN_SLACK = 16;

class ColumnWords {
public:
    ColumnWords(std::uint8_t* bytes, std::size_t capacity) : bytes_(bytes), capacity_(capacity) {}

    bool full() const { return filled_ == capacity_; }

    // `n` words from `from` (two bytes each, in order), as many as fit.
    void copy(const std::uint8_t* from, std::size_t n)
    {
        n = std::min(n, capacity_ - filled_);
        copy_bytes(bytes_ + WORD_SIZE * filled_, from, WORD_SIZE * n);
        filled_ += n;
    }

    // The word `word` (its two bytes as the file holds them) `n` times, as
    // many as fit. Eight words a store: the last store may run past the run,
    // into words that later commands or fill_rest write, or into the slack
    // behind the last word.
    void put(std::uint16_t word, std::size_t n)
    {
        n = std::min(n, capacity_ - filled_);
        std::uint8_t* const at = bytes_ + WORD_SIZE * filled_;
#if defined(__SSE2__)
        const __m128i eight = _mm_set1_epi16(static_cast<short>(word));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), eight);  // most runs are this short
        for (std::size_t i = 8; i < n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + WORD_SIZE * i), eight);
#else
        const std::uint64_t four = word * std::uint64_t{0x0001000100010001};
        for (std::size_t i = 0; i < n; i += 4)
            std::memcpy(at + WORD_SIZE * i, &four, sizeof four);
#endif
        filled_ += n;
    }

    // Words no command gave read as BYTE_PAST_CONTENT.
    void fill_rest()
    {
        std::memset(bytes_ + WORD_SIZE * filled_, BYTE_PAST_CONTENT, WORD_SIZE * (capacity_ - filled_));
    }

private:
    std::uint8_t* bytes_;
    std::size_t capacity_;
    std::size_t filled_ = 0;
};

// Carries out a plane's commands until they end or the plane is full.
void fill_plane(const Content& content, ColumnWords& words)
{
    const std::uint16_t c = content.word(0);
    const std::uint64_t commands = c >= 2 ? c - 2u : 0;
    std::uint64_t data = 2 + commands;  // the next data word
    // The next data word as a number, and as its two bytes.
    const auto next_word = [&] {
        const std::uint16_t word = content.word(data);
        data += WORD_SIZE;
        return word;
    };
    const auto next_stored_word = [&] {
        const std::uint16_t word = content.stored_word(data);
        data += WORD_SIZE;
        return word;
    };
    // n words from the data, those past the content's end as FFFF.
    const auto copy = [&](std::uint32_t n) {
        const auto present = static_cast<std::size_t>(std::min<std::uint64_t>(n, content.words_from(data)));
        if (present != 0)
            words.copy(content.at_offset(data), present);
        data += WORD_SIZE * std::uint64_t{present};
        if (present < n)
            words.put(next_stored_word(), std::size_t{n} - present);  // FFFF, or a last byte and FF
    };
    // The command bytes are read straight where the content holds them all.
    const std::uint8_t* const whole = 2 + commands <= content.bytes.size() ? content.bytes.data() + 2 : nullptr;
    for (std::uint64_t i = 0; i < commands && !words.full(); ++i) {
        const auto command = static_cast<std::int8_t>(whole != nullptr ? whole[i] : content.byte(2 + i));
        if (command == 0) {
            copy(next_word());
        } else if (command == 1) {
            const std::uint16_t n = next_word();
            words.put(next_stored_word(), n);
        } else if (command < 0) {
            copy(static_cast<std::uint32_t>(-command));
        } else {
            words.put(next_stored_word(), static_cast<std::size_t>(command));
        }
    }
    words.fill_rest();
}

#if defined(__SSE2__)
// Eight columns of eight words into eight rows: `from` is the first of the
// columns, each `rows` words after the one before; `to` the first of the
// rows, each `plane_row` bytes after the one before.
void transpose_eight(const std::uint8_t* from, std::size_t rows, std::uint8_t* to, std::size_t plane_row)
{
    const std::size_t column = WORD_SIZE * rows;
    const auto load = [&](std::size_t j) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j * column));
    };
    const __m128i v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3), v4 = load(4), v5 = load(5), v6 = load(6),
                  v7 = load(7);
    const __m128i a0 = _mm_unpacklo_epi16(v0, v1), a1 = _mm_unpackhi_epi16(v0, v1);
    const __m128i a2 = _mm_unpacklo_epi16(v2, v3), a3 = _mm_unpackhi_epi16(v2, v3);
    const __m128i a4 = _mm_unpacklo_epi16(v4, v5), a5 = _mm_unpackhi_epi16(v4, v5);
    const __m128i a6 = _mm_unpacklo_epi16(v6, v7), a7 = _mm_unpackhi_epi16(v6, v7);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    const auto store = [&](std::size_t i, __m128i row) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * plane_row), row);
    };
    store(0, _mm_unpacklo_epi64(b0, b4));
    store(1, _mm_unpackhi_epi64(b0, b4));
    store(2, _mm_unpacklo_epi64(b1, b5));
    store(3, _mm_unpackhi_epi64(b1, b5));
    store(4, _mm_unpacklo_epi64(b2, b6));
    store(5, _mm_unpackhi_epi64(b2, b6));
    store(6, _mm_unpacklo_epi64(b3, b7));
    store(7, _mm_unpackhi_epi64(b3, b7));
}

// The start of each step of eight over `count` (at least 8): the last step
// ends at `count`, overlapping the one before with the same words.
std::size_t eight_from(std::size_t at, std::size_t count) { return std::min(at, count - 8); }
#endif

// The words of `columns` (column by column, `rows` a column) into the plane
// rows of `plane`, each `plane_row` bytes. With SSE2 eight by eight, where
// there are eight columns and eight rows; else, and on other hosts, word by
// word.
void columns_to_rows(const std::uint8_t* columns, std::size_t rows, std::uint8_t* plane, std::size_t plane_row)
{
    const std::size_t column_count = plane_row / WORD_SIZE;
#if defined(__SSE2__)
    if (column_count >= 8 && rows >= 8) {
        for (std::size_t c = 0; c < column_count; c += 8) {
            for (std::size_t r = 0; r < rows; r += 8) {
                const std::size_t c8 = eight_from(c, column_count), r8 = eight_from(r, rows);
                transpose_eight(columns + WORD_SIZE * (c8 * rows + r8), rows, plane + r8 * plane_row + WORD_SIZE * c8,
                                plane_row);
            }
        }
        return;
    }
#endif
    for (std::size_t c = 0; c < column_count; ++c)
        for (std::size_t r = 0; r < rows; ++r)
            std::memcpy(plane + r * plane_row + WORD_SIZE * c, columns + WORD_SIZE * (c * rows + r), WORD_SIZE);
}

// The next plane's chunk: its content, or false when the chunk is not VDAT
// or the file cannot hold its identifier and size.
bool take_plane_chunk(InputStream& stream, Content& content, std::uint32_t& size)
{
    const std::span<const std::uint8_t> id = stream_take(stream, ID_SIZE);
    const std::span<const std::uint8_t> size_field = stream_take(stream, CHUNK_SIZE_FIELD);
    if (id.size() != ID_SIZE || size_field.size() != CHUNK_SIZE_FIELD ||
        std::memcmp(id.data(), ID_VDAT.data(), ID_SIZE) != 0)
        return false;
    std::memcpy(&size, size_field.data(), sizeof size);
    big_endian_field(size);
    content.bytes = stream_take(stream, size);
    return true;
}

}  // namespace

Failure decode_vertical_runs(const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows, InputStream& stream)
{
    const WholePlanes planes = allocate_whole_planes(header.Planes, rows, ilbm_plane_row_bytes(header.Width));
    const std::size_t plane_size = rows * planes.plane_row;
    const Buffer columns = allocate_uninitialized(plane_size + COLUMN_SLACK);
    if (!planes.bytes || !columns)
        return FAILURE_UNDECODABLE;
    std::uint64_t chunk_at = stream.position;
    unsigned k = 0;
    for (; k < planes.count; ++k) {
        stream_seek(stream, chunk_at);
        Content content;
        std::uint32_t size = 0;
        if (!take_plane_chunk(stream, content, size))
            break;
        ColumnWords words(columns.get(), plane_size / WORD_SIZE);
        fill_plane(content, words);
        columns_to_rows(columns.get(), rows, planes.plane(k), planes.plane_row);
        chunk_at += std::uint64_t{CHUNK_HEADER_SIZE} + size + (size & 1u);  // odd sizes have a pad byte
    }
    // The planes after the body ended.
    std::memset(planes.plane(k), MISSING_BYTE, (planes.count - k) * plane_size);
    whole_planes_to_chunky(planes, header.Width, pixels);
    return stream_result(stream);
}

}  // namespace iffsubs
