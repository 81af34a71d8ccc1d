/*
 * Builds ILBM files in memory from pictures of one byte a pixel. plane_rows splits the pixels into
 * interleaved bit-plane rows. Those rows are then either packed one at a time with ByteRun1 into a
 * single BODY, or read plane by plane as columns of 16-bit words and coded as runs in one VDAT
 * chunk a plane. ilbm_file wraps the BMHD, CMAP and BODY chunks in a FORM. hard_picture makes a
 * fixed, reproducible input for both.
 */
#include "packed_ilbm.h"

#include <algorithm>
#include <random>
#include <string_view>

#include "iffsubs/byterun1.h"
#include "iffsubs/format.h"

using namespace iffsubs;

namespace {

void append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

template <typename Field>
void append_number(Bytes& out, Field value)
{
    big_endian_field(value);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

Bytes chunk(std::string_view id, const Bytes& data)
{
    Bytes out(id.begin(), id.end());
    append_number(out, static_cast<std::uint32_t>(data.size()));
    append(out, data);
    // The length field counts only the data, and an odd payload gets one pad byte so the next
    // chunk starts on an even offset: a 3-byte payload takes 8 + 3 + 1 = 12 bytes.
    if (data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes bmhd(std::size_t width, std::size_t height, unsigned planes, std::uint8_t compression)
{
    // Sizes above 65535 wrap, since BMHD fields are 16 bits.
    const auto w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    Bytes out;
    // Width and height, then zero for the x and y position.
    for (const std::uint16_t field : {w, h, std::uint16_t{0}, std::uint16_t{0}})
        append_number(out, field);
    // Plane count, no masking, the compression, and a pad byte.
    append(out, {static_cast<std::uint8_t>(planes), 0, compression, 0});
    append_number(out, std::uint16_t{0});  // TransparentColor
    append(out, {1, 1});                   // XAspect, YAspect
    append_number(out, w);                 // PageWidth
    append_number(out, h);                 // PageHeight
    return out;
}

Bytes ilbm_file(std::size_t width, std::size_t height, unsigned planes, std::uint8_t compression, const Bytes& palette,
                const Bytes& body)
{
    Bytes form(ID_ILBM.begin(), ID_ILBM.end());
    append(form, chunk(ID_BMHD, bmhd(width, height, planes, compression)));
    append(form, chunk(ID_CMAP, palette));
    append(form, chunk(ID_BODY, body));
    return chunk(ID_FORM, form);
}

// A plane's words, column by column: word column 0 top to bottom, then 1...
std::vector<std::uint16_t> column_words(const Bytes& rows, std::size_t plane_row, std::size_t height, unsigned planes,
                                        unsigned plane)
{
    std::vector<std::uint16_t> words;
    for (std::size_t column = 0; column < plane_row / 2; ++column) {
        for (std::size_t y = 0; y < height; ++y) {
            // Row y of plane k starts at (y * planes + k) * plane_row. With 8 planes and 40-byte
            // plane rows, word column 3 of plane 2 on row 1 starts at (8 + 2) * 40 + 6 = 406.
            const std::uint8_t* at = rows.data() + (y * planes + plane) * plane_row + 2 * column;
            // The first byte is the word's high half.
            words.push_back(static_cast<std::uint16_t>(at[0] << 8 | at[1]));
        }
    }
    return words;
}

// A VDAT content for the words: runs of at least `least_run` equal words as
// put commands, everything between them as copy commands. Returns nothing
// when it takes more command bytes than a content can count.
bool vertical_runs(const std::vector<std::uint16_t>& words, std::size_t least_run, Bytes& content)
{
    constexpr std::size_t MOST_COMMANDS = 65533;  // c is 16 bits and counts itself
    Bytes commands, data;
    const auto word = [&data](std::uint16_t w) { append_number(data, w); };
    std::size_t literal_from = 0;
    const auto flush_literal = [&](std::size_t end) {
        for (std::size_t at = literal_from; at < end;) {
            // One command copies at most 65535 words, the limit of its count word. Up to 128 words
            // use the one-byte form: 5 words give 256 - 5 = 251.
            const std::size_t n = std::min<std::size_t>(end - at, 65535);
            if (n <= 128) {
                commands.push_back(static_cast<std::uint8_t>(256 - n));  // -n: copy n words
            } else {
                commands.push_back(0);  // 0: a count, then copy that many words
                word(static_cast<std::uint16_t>(n));
            }
            for (std::size_t k = 0; k < n; ++k)
                word(words[at + k]);
            at += n;
        }
    };
    for (std::size_t i = 0; i < words.size();) {
        std::size_t run = 1;
        // Runs stop at 65535 so the long form's count word can hold them.
        while (i + run < words.size() && run < 65535 && words[i + run] == words[i])
            ++run;
        // A short run stays in the pending copy stretch: literal_from does not move, so
        // flush_literal copies it later with its neighbours.
        if (run < least_run) {
            i += run;
            continue;
        }
        flush_literal(i);
        // Byte values 2 to 127 hold the count directly, because 1 marks the long form and 0 and
        // 128 to 255 are copies. least_run starts at 2, so a run of 1 never reaches this point.
        if (run <= 127) {
            commands.push_back(static_cast<std::uint8_t>(run));  // n >= 2: a word, put n times
        } else {
            commands.push_back(1);  // 1: a count and a word, put that many times
            word(static_cast<std::uint16_t>(run));
        }
        word(words[i]);
        i += run;
        literal_from = i;
    }
    flush_literal(words.size());
    // When there are too many commands, content keeps whatever it held before.
    if (commands.size() > MOST_COMMANDS)
        return false;
    content.clear();
    // The count includes its own two bytes.
    append_number(content, static_cast<std::uint16_t>(commands.size() + 2));
    append(content, commands);
    append(content, data);
    return true;
}

}  // namespace

Bytes plane_rows(const Bytes& pixels, std::size_t width, std::size_t height, unsigned planes)
{
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    // Each picture row holds its planes in order. Bit k of a pixel goes to plane k, and the
    // leftmost pixel takes bit 0x80: x = 10 sets mask 0x20 in byte 1.
    Bytes rows(height * planes * plane_row, 0);
    for (std::size_t y = 0; y < height; ++y)
        for (unsigned k = 0; k < planes; ++k)
            for (std::size_t x = 0; x < width; ++x)
                if ((static_cast<unsigned>(pixels[y * width + x]) >> k) & 1u)
                    rows[(y * planes + k) * plane_row + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    return rows;
}

Bytes packed_ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height, const Bytes& palette,
                       unsigned planes)
{
    const Bytes rows = plane_rows(pixels, width, height, planes);
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    Bytes body;
    // The buffer is sized for the worst case of one plane row and reused for every row.
    Bytes packed(byterun1_worst_case(plane_row));
    for (std::size_t r = 0; r < height * planes; ++r) {
        // Each plane row is packed on its own, so no packet spans two rows.
        const std::size_t n = pack_byterun1(packed.data(), rows.data() + r * plane_row, plane_row);
        body.insert(body.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return ilbm_file(width, height, planes, COMPRESSION_BYTERUN1, palette, body);
}

Bytes vertical_runs_ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height, const Bytes& palette,
                              unsigned planes)
{
    const Bytes rows = plane_rows(pixels, width, height, planes);
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    Bytes body;
    for (unsigned k = 0; k < planes; ++k) {
        const std::vector<std::uint16_t> words = column_words(rows, plane_row, height, planes, k);
        Bytes content;
        // Fewer, longer commands until they fit the count.
        for (std::size_t least_run = 2; !vertical_runs(words, least_run, content); least_run *= 2) {
        }
        append(body, chunk("VDAT", content));
    }
    return ilbm_file(width, height, planes, COMPRESSION_VERTICAL_RUNS, palette, body);
}

Bytes hard_picture(std::size_t width, std::size_t height)
{
    constexpr unsigned COLOURS = 200, LONGEST_RUN = 40, LONGEST_SPAN = 12;
    // The fixed seed gives the same pixels on every run.
    std::mt19937 rng(640);
    Bytes pixels(width * height);
    for (std::size_t at = 0; at < pixels.size();) {
        // Each segment is either a run of one colour, 1 to 40 pixels long, or a span of fresh
        // random colours, 1 to 12 pixels long. Segments carry on across row ends, and the last one
        // is cut at the end of the picture.
        const bool run = rng() % 2 == 0;
        const std::size_t length = 1 + rng() % (run ? LONGEST_RUN : LONGEST_SPAN);
        const auto colour = static_cast<std::uint8_t>(rng() % COLOURS);
        for (std::size_t k = 0; k < length && at < pixels.size(); ++k)
            pixels[at++] = run ? colour : static_cast<std::uint8_t>(rng() % COLOURS);
    }
    return pixels;
}
