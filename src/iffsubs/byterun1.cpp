// ByteRun1: the row packer and unpacker.
#include "byterun1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "short_moves.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iffsubs {

namespace {

// One packet covers at most this many row bytes.
constexpr std::size_t BYTERUN1_MAX_PACKET = 128;

constexpr bool WORD_SCAN = std::endian::native == std::endian::little;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

}  // namespace

// ---------------------------------------------------------------------------
// Packing
//
// The packer's choices fix the output files byte for byte, so it follows one
// exact recipe: one packet per window of at most 128 bytes, and every
// comparison reads the window followed by two zero bytes, never the source
// bytes behind the window. That look-ahead is why a window ending in zeros
// acts as if more zeros followed. The scans below read the source itself and
// apply the two zero bytes only at the window's last two positions; they
// test sixteen positions at a time with SSE2, else eight where the host's
// byte order allows.

namespace {

// The high bit of every byte of `word` that is zero, exact up to and
// including the lowest zero byte (which is the only one used).
constexpr std::uint64_t zero_bytes(std::uint64_t word) { return (word - ONES) & ~word & HIGHS; }

// The index of the lowest byte of `word` that is not zero.
std::size_t lowest_byte_set(std::uint64_t word) { return static_cast<std::size_t>(std::countr_zero(word)) / 8; }

// Length of a replicate packet: the run of window[0]. A run that stops inside
// the window ends at its last equal byte; a run that reaches the window's end
// covers it whole, whether or not the look-ahead zeros continue it.
[[gnu::always_inline]] inline std::size_t replicate_length(const std::uint8_t* window, std::size_t n)
{
    const std::uint8_t value = window[0];
    if constexpr (WORD_SCAN) {
        if (n > 8) {
            const std::uint64_t pattern = value * ONES;
            // Most runs are short: the first word usually ends them.
            if (const std::uint64_t differ = load64(window + 1) ^ pattern; differ != 0)
                return 1 + lowest_byte_set(differ);
            std::size_t p = 9;
#if defined(__SSE2__)
            const __m128i broadcast = _mm_set1_epi64x(static_cast<long long>(pattern));
            for (; p + 16 <= n; p += 16) {
                const auto equal =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load128(window + p), broadcast)));
                if (equal != 0xFFFFu)
                    return p + static_cast<std::size_t>(std::countr_one(equal));
            }
#else
            for (; p + 16 <= n; p += 16) {
                const std::uint64_t a = load64(window + p) ^ pattern, b = load64(window + p + 8) ^ pattern;
                if ((a | b) != 0)
                    return p + (a != 0 ? lowest_byte_set(a) : 8 + lowest_byte_set(b));
            }
#endif
            if (p + 8 <= n) {
                if (const std::uint64_t differ = load64(window + p) ^ pattern; differ != 0)
                    return p + lowest_byte_set(differ);
                p += 8;
            }
            // The last few bytes as one word ending at the window's end; the
            // bytes it shares with the words before are known to be equal.
            if (p < n) {
                if (const std::uint64_t differ = load64(window + n - 8) ^ pattern; differ != 0)
                    return n - 8 + lowest_byte_set(differ);
            }
            return n;
        }
    }
    std::size_t p = 1;
    while (p < n && window[p] == value)
        ++p;
    return p;
}

// Length of a literal packet: it ends in front of three equal bytes. It
// cannot end at 0, since window[0] differs from window[1].
[[gnu::always_inline]] inline std::size_t literal_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t p = 1;
#if defined(__SSE2__)
    // Positions p..p+15 with their two followers, all inside the window.
    for (; p + 18 <= n; p += 16) {
        const __m128i a = load128(window + p), b = load128(window + p + 1), c = load128(window + p + 2);
        const auto triples =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c))));
        if (triples != 0)
            return p + static_cast<std::size_t>(std::countr_zero(triples));
    }
#endif
    if constexpr (WORD_SCAN) {
        // Positions p..p+7 with their two followers, all inside the window.
        for (; p + 10 <= n; p += 8) {
            const std::uint64_t a = load64(window + p), b = load64(window + p + 1), c = load64(window + p + 2);
            if (const std::uint64_t triples = zero_bytes((a ^ b) | (b ^ c)); triples != 0)
                return p + lowest_byte_set(triples);
        }
    }
    for (; p + 2 < n; ++p)
        if (window[p] == window[p + 1] && window[p + 1] == window[p + 2])
            return p;
    // The last two positions compare with the look-ahead zeros.
    if (p + 2 == n) {
        if (window[p] == 0 && window[p + 1] == 0)
            return p;
        ++p;
    }
    if (p + 1 == n && window[p] == 0)
        return p;
    return n;
}

// One packet for the window of `n` bytes at `window`, into `out`; returns
// the bytes it covers and moves `out` past the packet.
[[gnu::always_inline]] inline std::size_t pack_window(const std::uint8_t* window, std::size_t n, std::uint8_t*& out)
{
    const std::uint8_t second = n > 1 ? window[1] : 0;  // a one-byte window looks at a zero
    if (window[0] == second) {
        const std::size_t length = replicate_length(window, n);
        const std::uint8_t packet[2] = {static_cast<std::uint8_t>(1 - static_cast<int>(length)), window[0]};
        std::memcpy(out, packet, 2);
        out += 2;
        return length;
    }
    const std::size_t length = literal_length(window, n);
    *out++ = static_cast<std::uint8_t>(length - 1);
    // In a whole window, a short literal is one sixteen-byte move: the row
    // has sixteen bytes here, and the packed row room for them, as
    // every packet so far took at most twice the bytes it covers.
    if (n == BYTERUN1_MAX_PACKET && length <= 16)
        copy_sixteen(out, window);
    else
        copy_bytes(out, window, length);
    out += length;
    return length;
}

}  // namespace

std::size_t pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count)
{
    std::uint8_t* out = destination;
    const std::uint8_t* window = source;
    // Whole windows, whose size the scans then know beforehand, while the
    // rest of the row holds one; then the last ones.
    if (count >= BYTERUN1_MAX_PACKET) {
        for (const std::uint8_t* const last_whole = source + count - BYTERUN1_MAX_PACKET; window <= last_whole;)
            window += pack_window(window, BYTERUN1_MAX_PACKET, out);
    }
    while (window < source + count)
        window +=
            pack_window(window, std::min(BYTERUN1_MAX_PACKET, static_cast<std::size_t>(source + count - window)), out);
    return static_cast<std::size_t>(out - destination);
}

// ---------------------------------------------------------------------------
// Unpacking
//
// Works on the stream's bytes directly; the end of the bytes is checked once
// per packet. Past the end every byte reads as 255, so a missing control byte
// is a replicate packet of 255 and the rest of the row is filled at once.

namespace {

// Where unpacking stands: the next packed byte and the next row byte.
struct UnpackPosition {
    std::size_t in;
    std::size_t done;
};

// A short packet is moved as whole words, which may write past its end: the
// words are taken only where the data and the rows have room for them, and
// what they write past the packet later packets, or the next rows,
// overwrite.
constexpr std::size_t WORD = 8;
constexpr std::size_t SHORT_PACKET = 16;
// The data a packet may need behind its control byte: its longest literal.
constexpr std::size_t WHOLE_PACKET = BYTERUN1_MAX_PACKET;
static_assert(UNPACK_SLACK == WHOLE_PACKET + SHORT_PACKET);

// Sixteen bytes of `value` at `to`.
#if defined(__SSE2__)
// Sixteen copies of every byte value, one load away: cheaper than making
// them in a register for each packet.
struct alignas(16) SixteenOf {
    std::uint8_t bytes[16];
};
constexpr std::array<SixteenOf, 256> make_sixteen_of()
{
    std::array<SixteenOf, 256> table{};
    for (unsigned value = 0; value < 256; ++value)
        for (std::uint8_t& byte : table[value].bytes)
            byte = static_cast<std::uint8_t>(value);
    return table;
}
constexpr std::array<SixteenOf, 256> SIXTEEN_OF = make_sixteen_of();
#endif

[[gnu::always_inline]] inline void fill_sixteen(std::uint8_t* to, std::uint8_t value)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(SIXTEEN_OF[value].bytes)));
#else
    const std::uint64_t word = value * ONES;
    std::memcpy(to, &word, WORD);
    std::memcpy(to + WORD, &word, WORD);
#endif
}

// One packet where the data holds a whole packet and a sixteen-byte move
// behind its control byte, and the row room for as much: the short packets,
// most of them, first and with the fewest steps. A no-op, 128, it leaves to
// the caller, returning false.
[[gnu::always_inline]] inline bool unpack_packet(const std::uint8_t*& in, std::uint8_t*& out)
{
    const std::size_t control = *in;  // as unsigned: 0..127 literal, 129..255 replicate, 128 no-op
    if (control < SHORT_PACKET) [[likely]] {
        copy_sixteen(out, in + 1);
        in += control + 2;
        out += control + 1;
    } else if (control > 256 - SHORT_PACKET) [[likely]] {
        fill_sixteen(out, in[1]);
        in += 2;
        out += 257 - control;
    } else if (control < 128) {
        copy_bytes(out, in + 1, control + 1);
        in += control + 2;
        out += control + 1;
    } else if (control > 128) {
        fill_bytes(out, in[1], 257 - control);
        in += 2;
        out += 257 - control;
    } else {
        return false;
    }
    return true;
}

// Packets that lie wholly inside both the data and the row. Stops in front
// of the first packet that does not.
[[gnu::always_inline]] inline UnpackPosition unpack_whole_packets(const std::uint8_t* data, std::size_t size,
                                                                  std::uint8_t* destination, std::size_t count,
                                                                  UnpackPosition at)
{
    while (at.done < count && at.in < size) {
        const auto control = static_cast<std::int8_t>(data[at.in]);
        const std::size_t room = count - at.done;
        std::uint8_t* to = destination + at.done;
        if (control >= 0) {
            const auto length = static_cast<std::size_t>(control) + 1;
            const std::size_t left = size - at.in - 1;
            if (length > room || length > left)
                break;
            if (length <= WORD && room >= WORD && left >= WORD)
                std::memcpy(to, data + at.in + 1, WORD);
            else
                copy_bytes(to, data + at.in + 1, length);
            at.in += 1 + length;
            at.done += length;
        } else if (control != -128) {
            const auto length = static_cast<std::size_t>(1 - control);
            if (length > room || size - at.in < 2)
                break;
            const std::uint64_t word = data[at.in + 1] * ONES;
            if (length <= 2 * WORD && room >= 2 * WORD) {
                std::memcpy(to, &word, WORD);
                std::memcpy(to + WORD, &word, WORD);
            } else {
                fill_bytes(to, data[at.in + 1], length);
            }
            at.in += 2;
            at.done += length;
        } else {
            ++at.in;
        }
    }
    return at;
}

// Where unpacking of several rows stands: the next packed byte, the row,
// and the next byte of that row.
struct RowsPosition {
    std::size_t in;
    std::size_t row;
    std::size_t done;
};

// Whole rows, the fastest way, in batches: a batch takes as many rows as
// the data surely holds with a sixteen-byte move behind each of their
// packets (a packet takes at most twice the bytes it gives, and the last
// may give 127 past the row), and whose last packets the rows have room to
// run past the row's end for. Within a batch the only check a packet needs
// is whether its row is done; a packet that runs past the end is consumed
// whole and its surplus dropped, the next row overwriting what it wrote
// there. No-ops, which give nothing, are the one packet whose reading the
// batch did not count on, so each is checked against what the batch's rows
// still need.
[[gnu::always_inline]] inline RowsPosition unpack_rows_fast(const std::uint8_t* data, std::size_t size,
                                                            std::uint8_t* destination, std::size_t count,
                                                            std::size_t rows, std::size_t slack)
{
    const std::size_t data_for_a_row = 2 * count + 2 * WHOLE_PACKET + SHORT_PACKET + 1;
    // The rows whose last packet may run UNPACK_SLACK bytes past their end
    // (rows of no bytes take no packet).
    std::size_t roomy_rows = rows;
    if (slack < UNPACK_SLACK && count > 0) {
        const std::size_t rows_behind = (UNPACK_SLACK - slack + count - 1) / count;
        roomy_rows = rows > rows_behind ? rows - rows_behind : 0;
    }
    const std::uint8_t* in = data;
    std::size_t row = 0;
    while (row < roomy_rows) {
        const std::size_t batch =
            std::min(roomy_rows - row, static_cast<std::size_t>(data + size - in) / data_for_a_row);
        if (batch == 0)
            break;
        const std::size_t batch_end = row + batch;
        for (; row < batch_end; ++row) {
            std::uint8_t* out = destination + row * count;
            std::uint8_t* const row_end = out + count;
            while (out < row_end) {
                if (!unpack_packet(in, out)) {
                    if (static_cast<std::size_t>(data + size - in) <= (batch_end - row) * data_for_a_row)
                        return {static_cast<std::size_t>(in - data), row,
                                static_cast<std::size_t>(out - (destination + row * count))};
                    ++in;
                }
            }
        }
    }
    return {static_cast<std::size_t>(in - data), row, 0};
}

// One row from `at` on: whole packets, then what is left with every check:
// a packet cut short by the end of the data, the end of the data itself, or
// a packet that runs past the row. Returns where the next row's data
// starts; `past_end` is set when the row read past the end of the data.
[[gnu::always_inline]] inline std::size_t unpack_row(const std::uint8_t* data, std::size_t size, UnpackPosition at,
                                                     std::uint8_t* destination, std::size_t count, bool& past_end)
{
    const UnpackPosition whole = unpack_whole_packets(data, size, destination, count, at);
    std::size_t in = whole.in;
    std::size_t done = whole.done;
    while (done < count) {
        if (in == size) {
            fill_bytes(destination + done, MISSING_BYTE, count - done);
            past_end = true;
            break;
        }
        const auto control = static_cast<std::int8_t>(data[in++]);
        if (control >= 0) {
            const std::size_t length = static_cast<std::size_t>(control) + 1;
            const std::size_t present = std::min(length, size - in);
            const std::size_t kept = std::min(length, count - done);
            copy_bytes(destination + done, data + in, std::min(kept, present));
            if (present < kept)
                fill_bytes(destination + done + present, MISSING_BYTE, kept - present);
            past_end = past_end || present < length;
            in += present;
            done += kept;
        } else if (control != -128) {
            const std::size_t kept = std::min(static_cast<std::size_t>(1 - control), count - done);
            past_end = past_end || in == size;
            fill_bytes(destination + done, in < size ? data[in++] : MISSING_BYTE, kept);
            done += kept;
        }
    }
    return in;
}

}  // namespace

void unpack_byterun1_rows(InputStream& source, std::uint8_t* destination, std::size_t count, std::size_t rows,
                          std::size_t slack)
{
    const std::span<const std::uint8_t> data = stream_rest(source);
    const RowsPosition fast = unpack_rows_fast(data.data(), data.size(), destination, count, rows, slack);
    std::size_t in = fast.in;
    bool past_end = false;
    for (std::size_t row = fast.row; row < rows; ++row) {
        const std::size_t done = row == fast.row ? fast.done : 0;
        in = unpack_row(data.data(), data.size(), {in, done}, destination + row * count, count, past_end);
    }
    stream_skip(source, in, past_end);
}

void unpack_byterun1(InputStream& source, std::uint8_t* destination, std::size_t count)
{
    unpack_byterun1_rows(source, destination, count, 1);
}

}  // namespace iffsubs
