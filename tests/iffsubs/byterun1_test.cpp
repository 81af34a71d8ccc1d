// ByteRun1: the packer's exact output, the unpacker's handling of packets,
// end of input and overlong packets, and round trips.
#include <gtest/gtest.h>

#include <random>

#include "iffsubs/byterun1.h"
#include "iffsubs/format.h"
#include "reference_packer.h"
#include "support.h"

using namespace iffsubs;

namespace {

Bytes pack(const Bytes& row)
{
    Bytes packed(byterun1_worst_case(row.size()) + 1, 0xEE);
    const std::size_t n = pack_byterun1(packed.data(), row.data(), row.size());
    EXPECT_LE(n, byterun1_worst_case(row.size()));
    EXPECT_EQ(packed[n], 0xEE) << "packer wrote past its result";
    packed.resize(n);
    return packed;
}

Bytes counting(std::size_t count, std::uint8_t first)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

struct PackCase {
    const char* name;
    Bytes row;
    Bytes packed;
};

TEST(PackByteRun1, MatchesTheReferenceTable)
{
    const Bytes distinct127 = counting(127, 1);
    const PackCase cases[] = {
        {"empty", {}, {}},
        {"one byte", hex("07"), hex("00 07")},
        {"one zero", hex("00"), hex("00 00")},
        {"three distinct", hex("01 02 03"), hex("02 01 02 03")},
        {"pair", hex("05 05"), hex("FF 05")},
        {"triple", hex("05 05 05"), hex("FE 05")},
        {"pair inside literal", hex("01 02 02 03"), hex("03 01 02 02 03")},
        {"literal then run", hex("01 02 02 02"), hex("00 01 FE 02")},
        {"pair at start", hex("07 07 01 02"), hex("FF 07 01 01 02")},
        {"pair in the middle", hex("01 02 03 03 04 05"), hex("05 01 02 03 03 04 05")},
        {"triple in the middle", hex("01 02 03 03 03 04 05"), hex("01 01 02 FE 03 01 04 05")},
        {"row grows to four", hex("09 00"), hex("00 09 00 00")},
        {"zero last", hex("01 02 00"), hex("01 01 02 00 00")},
        {"two zeros last", hex("01 02 00 00"), hex("01 01 02 FF 00")},
        {"zeros inside", hex("05 00 00 05"), hex("03 05 00 00 05")},
        {"literal before zero pair", hex("03 00 00"), hex("00 03 FF 00")},
        {"run then zero", hex("04 04 00"), hex("FF 04 00 00")},
        {"130 of 05", repeat(130, 0x05), hex("81 05 FF 05")},
        {"129 of 41", repeat(129, 0x41), hex("81 41 00 41")},
        {"128 zeros", repeat(128, 0x00), hex("81 00")},
        {"129 zeros", repeat(129, 0x00), hex("81 00 00 00")},
        {"127 distinct then 20 of 33", concat({distinct127, repeat(20, 0x33)}),
         concat({hex("7F"), distinct127, hex("33 EE 33")})},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(pack(c.row)), to_hex(c.packed));
    }
}

struct UnpackCase {
    const char* name;
    Bytes packed;
    std::size_t count;
    Bytes row;
    std::size_t consumed;  // bytes taken from the source
    bool error = false;    // the stream's error indicator afterwards
};

// Unpacks each case's row from its packed bytes (`read_failed`: the file's
// read ended in an error after them) and checks what it gives and takes.
void expect_unpacks(const std::vector<UnpackCase>& cases, bool read_failed)
{
    for (const UnpackCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream source = stream_over(c.packed, read_failed);
        Bytes out(c.count + 4, 0xAA);  // sentinel bytes behind the row must survive
        unpack_byterun1(source, out.data(), c.count);
        EXPECT_EQ(to_hex(Bytes(out.begin(), out.begin() + static_cast<long>(c.count))), to_hex(c.row));
        EXPECT_EQ(to_hex(Bytes(out.begin() + static_cast<long>(c.count), out.end())), "AA AA AA AA");
        EXPECT_EQ(source.position, c.consumed);
        EXPECT_EQ(stream_error(source), c.error);
    }
}

TEST(UnpackByteRun1, DecodesPacketsAndEndOfInput)
{
    expect_unpacks(
        {
            {"no-op skipped", hex("80 02 01 02 03"), 3, hex("01 02 03"), 5},
            {"replicate 3", hex("FE 07"), 3, hex("07 07 07"), 2},
            {"replicate 4", hex("FD 07"), 4, hex("07 07 07 07"), 2},
            {"input ends inside a literal", hex("05 01 02"), 6, hex("01 02 FF FF FF FF"), 3},
            {"input empty", {}, 3, hex("FF FF FF"), 0},
            {"count zero reads nothing", hex("00 07"), 0, {}, 0},
            // Overlong packets: the surplus is dropped, the packet consumed whole.
            {"literal past count", hex("03 01 02 03 04 00 09"), 2, hex("01 02"), 5},
            {"replicate past count", hex("FD 07 00 09"), 2, hex("07 07"), 2},
            {"second packet past count", hex("00 01 FE 02"), 2, hex("01 02"), 4},
        },
        false);
}

// Past the bytes of a file whose reading failed, the unpacker still gives
// 255 and the stream's error indicator is set, also when every byte it
// misses would have been dropped; bytes that were read are unaffected.
TEST(UnpackByteRun1, ReadingPastAFailedReadSetsTheErrorIndicator)
{
    expect_unpacks(
        {
            {"within the bytes", hex("FE 07 00 01"), 3, hex("07 07 07"), 2, false},
            {"exactly to their end", hex("FE 07 00 01"), 4, hex("07 07 07 01"), 4, false},
            {"past their end", hex("FE 07 00 01"), 9, hex("07 07 07 01 FF FF FF FF FF"), 4, true},
            {"a literal cut off where its bytes are surplus", hex("02 07"), 1, hex("07"), 2, true},
            {"a replicate packet without its byte", hex("FE"), 3, hex("FF FF FF"), 1, true},
        },
        true);
}

// A stream that stands past its end, as after a seek there, stays where it
// stands, and every byte of the row reads as 255.
TEST(UnpackByteRun1, AStreamPastItsEndStaysThere)
{
    const Bytes data = hex("FE 07 00 01");
    for (const bool read_failed : {false, true}) {
        SCOPED_TRACE(read_failed ? "after a failed read" : "at the end of the file");
        InputStream source = stream_over(data, read_failed);
        stream_seek(source, 9);
        Bytes out(5, 0xAA);
        unpack_byterun1(source, out.data(), 5);
        EXPECT_EQ(to_hex(out), "FF FF FF FF FF");
        EXPECT_EQ(source.position, 9u);
        EXPECT_EQ(stream_error(source), read_failed);
    }
}

// ByteRun1 from its definition, a byte at a time: bytes past the end of the
// data read as 255, and a packet that runs past the row is read whole with
// its surplus dropped. Returns where the next row starts, at most the end.
std::size_t unpack_by_definition(const Bytes& data, std::size_t in, std::uint8_t* row, std::size_t count)
{
    const auto byte = [&](std::size_t at) -> std::uint8_t { return at < data.size() ? data[at] : 0xFF; };
    std::size_t done = 0;
    while (done < count) {
        const auto control = static_cast<std::int8_t>(byte(in++));
        if (control >= 0) {
            for (int k = 0; k <= control; ++k, ++in)
                if (done < count)
                    row[done++] = byte(in);
        } else if (control != -128) {
            const std::uint8_t value = byte(in++);
            for (int k = 0; k < 1 - control; ++k)
                if (done < count)
                    row[done++] = value;
        }
    }
    return std::min(in, data.size());
}

// Arbitrary packed data, not only what a packer makes: no-op bytes, packets
// longer than the row, literal packets cut off by the end of the data, in
// runs of rows unpacked by one call as the plane rows of an ILBM row are.
// The kinds of data and room behind the rows take each of the unpacker's
// ways: with little data and no slack, every check; with much data, the
// batches of whole rows, their no-ops and their handing over near the end
// of the data; with slack, batches up to the last row.
struct ArbitraryData {
    const char* what;
    std::size_t max_size;
    std::size_t max_count;
    std::size_t max_rows;
    std::size_t slack;
    unsigned no_op_one_in;     // about one control byte in this many a no-op
    std::size_t no_op_series;  // and series of up to this many no-ops
};
constexpr ArbitraryData ARBITRARY_DATA[] = {
    {"small, no slack", 700, 200, 9, 0, 4, 0},
    {"much data, no slack", 12000, 200, 9, 0, 40, 0},
    {"much data, slack", 12000, 200, 9, UNPACK_SLACK, 40, 0},
    {"much data, a little slack", 12000, 60, 9, UNPACK_SLACK / 2, 40, 0},
    {"many rows, slack, no-ops", 30000, 100, 200, UNPACK_SLACK, 4, 0},
    {"long series of no-ops", 30000, 100, 200, UNPACK_SLACK, 40, 3000},
};

TEST(UnpackByteRun1, AnyDataUnpacksAsByDefinition)
{
    std::mt19937 rng(8);
    for (const ArbitraryData& kind : ARBITRARY_DATA) {
        for (int trial = 0; trial < 1000; ++trial) {
            Bytes data(rng() % kind.max_size);
            for (std::uint8_t& b : data)
                b = rng() % kind.no_op_one_in == 0
                        ? 0x80
                        : static_cast<std::uint8_t>(rng() % 2 == 0 ? rng() % 64 : 256 - rng() % 64);
            for (std::uint8_t& b : data)
                if (rng() % 3 == 0)
                    b = static_cast<std::uint8_t>(rng());
            if (kind.no_op_series > 0 && !data.empty()) {
                const std::size_t at = rng() % data.size();
                const std::size_t length = std::min(data.size() - at, std::size_t{1} + rng() % kind.no_op_series);
                std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(at), length, 0x80);
            }
            const std::size_t count = std::size_t{1} + rng() % kind.max_count;
            const std::size_t rows = std::size_t{1} + rng() % kind.max_rows;

            Bytes expected(count * rows);
            std::size_t in = 0;
            for (std::size_t r = 0; r < rows; ++r)
                in = unpack_by_definition(data, in, expected.data() + r * count, count);

            // Zeros lie behind the data, where its end reads as 255: a read
            // past the end shows in the rows.
            Bytes stored = data;
            stored.resize(data.size() + 2 * count + 2 * UNPACK_SLACK, 0x00);
            Bytes got(count * rows + kind.slack, 0xEE);
            InputStream source = stream_over(std::span(stored).first(data.size()));
            unpack_byterun1_rows(source, got.data(), count, rows, kind.slack);
            got.resize(count * rows);  // the slack is scratch
            ASSERT_EQ(to_hex(got), to_hex(expected)) << kind.what << ", trial " << trial;
            ASSERT_EQ(source.position, std::uint64_t{in}) << kind.what << ", trial " << trial;
        }
    }
}

// Rows of the shapes that meet each edge of the packer's scans.
enum class RowShape {
    noise,
    long_runs,
    short_runs,
    zeros_closing_windows,  // zeros where the look-ahead past a window matters
    runs_across_windows,    // runs that cross the 128-byte windows
    zero_pairs,
    pairs_and_triples,
};
constexpr RowShape ROW_SHAPES[] = {RowShape::noise,
                                   RowShape::long_runs,
                                   RowShape::short_runs,
                                   RowShape::zeros_closing_windows,
                                   RowShape::runs_across_windows,
                                   RowShape::zero_pairs,
                                   RowShape::pairs_and_triples};

Bytes shaped_row(std::mt19937& rng, std::size_t length, RowShape shape)
{
    Bytes row(length);
    const std::size_t phase = rng() % 130;
    for (std::size_t i = 0; i < length; ++i) {
        switch (shape) {
        case RowShape::noise: row[i] = static_cast<std::uint8_t>(rng()); break;
        case RowShape::long_runs: row[i] = static_cast<std::uint8_t>(i / (1 + rng() % 300)); break;
        case RowShape::short_runs: row[i] = static_cast<std::uint8_t>(rng() % 3); break;
        case RowShape::zeros_closing_windows:
            row[i] = (i + phase) % 128 >= 126 || rng() % 4 == 0 ? 0 : static_cast<std::uint8_t>(rng() % 7);
            break;
        case RowShape::runs_across_windows:
            row[i] = (i + phase) / 125 % 2 == 0 ? 0x44 : static_cast<std::uint8_t>(i);
            break;
        case RowShape::zero_pairs: row[i] = rng() % 5 == 0 ? 0 : static_cast<std::uint8_t>(rng() % 2 + 1); break;
        case RowShape::pairs_and_triples:
            row[i] = static_cast<std::uint8_t>(i % 3 == 0 ? rng() : row[i - (i > 0)]);
            break;
        }
    }
    return row;
}

TEST(ByteRun1RoundTrip, UnpackingAPackedRowGivesItBack)
{
    std::mt19937 rng(640);
    for (std::size_t length = 0; length <= 400; ++length) {
        for (const RowShape shape : ROW_SHAPES) {
            const Bytes row = shaped_row(rng, length, shape);
            const Bytes packed = pack(row);
            InputStream source = stream_over(packed);
            Bytes back(length);
            unpack_byterun1(source, back.data(), length);
            ASSERT_EQ(back, row) << "length " << length << " shape " << static_cast<int>(shape);
            ASSERT_EQ(source.position, packed.size()) << "length " << length << " shape " << static_cast<int>(shape);
        }
    }
}

// The fast packer must give exactly the bytes of the reference recipe on
// every row: all widths a 640-wide image can have (padded to even, as the
// writer packs them), in every shape.
TEST(PackByteRun1, MatchesTheReferencePackerOnEveryWidth)
{
    std::mt19937 rng(2024);
    for (std::size_t width = 1; width <= 640; ++width) {
        for (const RowShape shape : ROW_SHAPES) {
            const Bytes row = shaped_row(rng, pbm_row_bytes(width), shape);
            Bytes want(2 * row.size() + 1);
            want.resize(reference_pack_byterun1(want.data(), row.data(), row.size()));
            ASSERT_EQ(to_hex(pack(row)), to_hex(want)) << "width " << width << " shape " << static_cast<int>(shape);
        }
    }
}

TEST(PackByteRun1, MatchesTheReferenceOnLongRows)
{
    std::mt19937 rng(7);
    for (const RowShape shape : ROW_SHAPES) {
        const Bytes row = shaped_row(rng, 65536, shape);
        Bytes want(2 * row.size());
        want.resize(reference_pack_byterun1(want.data(), row.data(), row.size()));
        ASSERT_EQ(pack(row), want) << "shape " << static_cast<int>(shape);
    }
}

}  // namespace
