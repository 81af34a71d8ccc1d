/*
 * Implements the helpers that support.h declares: byte strings, files and temporary folders, runs
 * of the program, and a builder that lays pixels out as an LBM file. lbm_file chooses a body
 * builder by form type and Compression, and form and chunk wrap the result with big-endian sizes.
 * Each builder walks rows or whole planes, and store_row packs a row only for ByteRun1, through
 * the reference packer rather than the code under test. load_back reads files with the project's
 * reader, and widened builds the expected 640-wide pixels on its own.
 */
#include "support.h"

#include "iffsubs/format.h"
#include "reference_packer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

using namespace iffsubs;

namespace fs = std::filesystem;

// Prints the kind as a number, plus the failed check's condition when the failure carries one.
void iffsubs::PrintTo(const Failure& failure, std::ostream* os)
{
    *os << "failure " << static_cast<int>(failure.kind);
    if (failure.check != nullptr)
        *os << " (check " << failure.check->condition << ")";
}

// Spaces are dropped wherever they fall, even inside a byte, so "0 1" gives {1}. Every other
// character counts toward a pair that is parsed in base 16, and a leftover single digit throws.
Bytes hex(std::string_view text)
{
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ')
            continue;
        digits += c;
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    if (!digits.empty())
        throw std::invalid_argument("odd hex digit count");
    return bytes;
}

Bytes repeat(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Uppercase and space-separated: {1, 255} gives "01 FF".
std::string to_hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

Bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stream that failed to open stays failed through the write, so one check covers both opening
// and writing.
void write_file(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Sorted, so tests can compare against a fixed list whatever order the directory yields.
std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The noise uses values 0..5. Every seventh byte (i = 0, 7, 14, 21) becomes i / 3 (0, 2, 4, 7),
// which breaks runs at fixed spacing; large i wraps to 8 bits.
Bytes picture(std::size_t width, std::size_t height, std::uint32_t seed)
{
    Bytes pixels = noise(width * height, seed, 6);
    for (std::size_t i = 0; i < pixels.size(); i += 7)
        pixels[i] = static_cast<std::uint8_t>(i / 3);
    return pixels;
}

// options is taken by value, so setting cwd here leaves the caller's copy alone.
RunResult run_in(const TempDir& dir, const std::vector<std::string>& args, RunOptions options)
{
    options.cwd = dir.path();
    return run_program(args, options);
}

// A refusal throws with both streams in the message, so the test shows why the input was refused.
Bytes centered_by_program(const Bytes& input)
{
    TempDir dir;
    write_file(dir / "in.lbm", input);
    const RunResult result = run_in(dir, {"in.lbm", "out.lbm"});
    if (result.status != 0)
        throw std::runtime_error("the program refused the input: " + result.out + result.err);
    return read_file(dir / "out.lbm");
}

// The same seed always gives the same bytes. Limit 0 keeps each output's low byte, and any other
// limit takes the output modulo limit.
Bytes noise(std::size_t count, std::uint32_t seed, unsigned limit)
{
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(limit == 0 ? rng() & 0xFF : rng() % limit);
    return bytes;
}

// --- Building LBM files --------------------------------------------------------

Bytes be16(std::uint32_t value) { return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}; }

// Reads bytes[offset] through bytes[offset + 3] without bounds checks, so the caller must keep
// offset + 4 within the size.
std::uint32_t be32_at(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | bytes[offset + i];
    return value;
}

// The high half goes first: 0x12345678 gives 12 34 56 78.
Bytes be32(std::uint32_t value) { return concat({be16(value >> 16), be16(value & 0xFFFF)}); }

// The pad byte follows the real data length, not declared_size, so a chunk that lies about its
// size still keeps even alignment.
Bytes chunk_declaring(std::string_view id, std::uint32_t declared_size, const Bytes& data)
{
    Bytes bytes = concat({text_bytes(id), be32(declared_size), data});
    if (data.size() % 2 == 1)
        bytes.push_back(0);
    return bytes;
}

Bytes chunk(std::string_view id, const Bytes& data)
{
    return chunk_declaring(id, static_cast<std::uint32_t>(data.size()), data);
}

// The FORM size counts the 4-byte type and the chunks but not the FORM header itself. A type plus
// one chunk with 20 data bytes gives 4 + 8 + 20 = 32.
Bytes form(std::string_view type, std::initializer_list<Bytes> chunks)
{
    const Bytes body = concat({text_bytes(type), concat(chunks)});
    return concat({text_bytes("FORM"), be32(static_cast<std::uint32_t>(body.size())), body});
}

// Fields not set here stay zero.
BitMapHeader make_header(std::uint16_t width, std::uint16_t height, std::uint8_t compression, std::uint8_t masking,
                         std::uint8_t planes)
{
    BitMapHeader header{};
    header.Width = width;
    header.Height = height;
    header.Planes = planes;
    header.Masking = masking;
    header.Compression = compression;
    header.XAspect = 1;
    header.YAspect = 1;
    header.PageWidth = 320;
    header.PageHeight = 200;
    return header;
}

BitMapHeader header_with_every_field_set(std::uint16_t width, std::uint16_t height)
{
    return {.Width = width,
            .Height = height,
            .Left = -2,
            .Top = 0x0102,
            .Planes = 4,
            .Masking = 2,
            .Compression = 0,
            .Pad = 7,
            .TransparentColor = 0xABCD,
            .XAspect = 10,
            .YAspect = 11,
            .PageWidth = -640,
            .PageHeight = 200};
}

// u16 masks each value to 16 bits, so a negative value goes out as two's complement: Left = -2
// gives FF FE.
Bytes bmhd_data(const BitMapHeader& h)
{
    const auto u16 = [](int v) { return be16(static_cast<std::uint32_t>(v) & 0xFFFF); };
    return concat({u16(h.Width), u16(h.Height), u16(h.Left), u16(h.Top),
                   Bytes{h.Planes, h.Masking, h.Compression, h.Pad}, u16(h.TransparentColor),
                   Bytes{h.XAspect, h.YAspect}, u16(h.PageWidth), u16(h.PageHeight)});
}

// Byte i is i * 7 + i / 256 + 1, truncated to 8 bits, so the first entry is 1, 8, 15.
Bytes palette_data(std::size_t entries)
{
    Bytes bytes(entries * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 1);
    return bytes;
}

namespace {

// The packer is given twice the row's length as room, and the buffer is then trimmed to the length
// it returns. Any Compression other than ByteRun1 keeps the row raw.
Bytes store_row(const BitMapHeader& header, const Bytes& row)
{
    if (header.Compression != COMPRESSION_BYTERUN1)
        return row;
    Bytes packed(2 * row.size());
    packed.resize(reference_pack_byterun1(packed.data(), row.data(), row.size()));
    return packed;
}

// Bit `plane` of each pixel, most significant bit first: x = 0 sets 0x80 of byte 0, and x = 9 sets
// 0x40 of byte 1. Bits past the width stay zero.
Bytes plane_row(const std::uint8_t* pixels, std::size_t width, unsigned plane)
{
    Bytes row(ilbm_plane_row_bytes(width), 0);
    for (std::size_t x = 0; x < width; ++x)
        if ((pixels[x] >> plane) & 1u)
            row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
    return row;
}

}  // namespace

// Each row is zero-padded to pbm_row_bytes before packing, so the padding is packed along with the
// pixels.
Bytes pbm_body(const BitMapHeader& header, const Bytes& pixels)
{
    Bytes body;
    for (std::size_t y = 0; y < header.Height; ++y) {
        Bytes row(pixels.begin() + static_cast<long>(y * header.Width),
                  pixels.begin() + static_cast<long>((y + 1) * header.Width));
        row.resize(pbm_row_bytes(header.Width), 0);
        const Bytes stored = store_row(header, row);
        body.insert(body.end(), stored.begin(), stored.end());
    }
    return body;
}

// Each row holds planes 0 to Planes - 1 in order, then the mask row when Masking asks for one.
Bytes ilbm_body(const BitMapHeader& header, const Bytes& pixels, std::uint8_t mask_fill)
{
    Bytes body;
    for (std::size_t y = 0; y < header.Height; ++y) {
        const std::uint8_t* row = pixels.data() + y * header.Width;
        for (unsigned plane = 0; plane < header.Planes; ++plane) {
            const Bytes stored = store_row(header, plane_row(row, header.Width, plane));
            body.insert(body.end(), stored.begin(), stored.end());
        }
        if (header.Masking == MASKING_HAS_MASK) {
            const Bytes stored = store_row(header, Bytes(ilbm_plane_row_bytes(header.Width), mask_fill));
            body.insert(body.end(), stored.begin(), stored.end());
        }
    }
    return body;
}

Bytes whole_plane(const Bytes& pixels, std::size_t width, std::size_t height, unsigned plane)
{
    Bytes bytes;
    for (std::size_t y = 0; y < height; ++y) {
        const Bytes row = plane_row(pixels.data() + y * width, width, plane);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// Whole planes one after another, never packed, whatever Compression says.
Bytes acbm_body(const BitMapHeader& header, const Bytes& pixels)
{
    Bytes body;
    for (unsigned plane = 0; plane < header.Planes; ++plane) {
        const Bytes bytes = whole_plane(pixels, header.Width, header.Height, plane);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    return body;
}

// In each plane, the words are taken column by column: first the first word of every row, then the
// second, and so on.
Bytes vertical_runs_body(const BitMapHeader& header, const Bytes& pixels)
{
    const std::size_t plane_row_bytes = ilbm_plane_row_bytes(header.Width);
    Bytes body;
    for (unsigned plane = 0; plane < header.Planes; ++plane) {
        const Bytes bytes = whole_plane(pixels, header.Width, header.Height, plane);
        Bytes words;
        for (std::size_t column = 0; column < plane_row_bytes / 2; ++column)
            for (std::size_t y = 0; y < header.Height; ++y)
                words.insert(words.end(),
                             {bytes[y * plane_row_bytes + 2 * column], bytes[y * plane_row_bytes + 2 * column + 1]});
        // c = 3: one command byte, 0: a word n, then n words to copy.
        const Bytes content = concat({be16(3), Bytes{0}, be16(static_cast<std::uint32_t>(words.size() / 2)), words});
        // Each plane gets its own VDAT chunk, appended after the previous planes' chunks.
        body = concat({body, chunk("VDAT", content)});
    }
    return body;
}

// The "PBM " check comes first, so a PBM always gets a row body, even with Compression 2.
Bytes lbm_file(std::string_view type, const BitMapHeader& header, const Bytes& pixels, const Bytes& palette)
{
    if (type == "ACBM")
        return form(
            type, {chunk("BMHD", bmhd_data(header)), chunk("CMAP", palette), chunk("ABIT", acbm_body(header, pixels))});
    const Bytes body = type == "PBM "                                    ? pbm_body(header, pixels)
                       : header.Compression == COMPRESSION_VERTICAL_RUNS ? vertical_runs_body(header, pixels)
                                                                         : ilbm_body(header, pixels);
    return form(type, {chunk("BMHD", bmhd_data(header)), chunk("CMAP", palette), chunk("BODY", body)});
}

// Copies the UTF-8 code units one to one into a std::string.
std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Copies Width * Height pixel bytes and PALETTE_SIZE palette bytes out of the reader's buffers.
Image load_back(const fs::path& path)
{
    ChunkyImage pixels;
    Palette palette;
    Image image;
    iffsubs::load_lbm(utf8(path).c_str(), &pixels, &palette, &image.header);
    image.pixels.assign(pixels.get(), pixels.get() + std::size_t{image.header.Width} * image.header.Height);
    image.palette.assign(palette.get(), palette.get() + PALETTE_SIZE);
    return image;
}

// For width 37, left is (640 - 37) / 2 = 301, and 302 copies of the last pixel go behind. Each row
// needs at least one pixel for row[0].
Bytes widened(const Bytes& pixels, std::size_t width, std::size_t height)
{
    const std::size_t left = (640 - width) / 2;
    Bytes out;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + y * width;
        out.insert(out.end(), left, row[0]);
        out.insert(out.end(), row, row + width);
        out.insert(out.end(), 640 - width - left, row[width - 1]);
    }
    return out;
}
