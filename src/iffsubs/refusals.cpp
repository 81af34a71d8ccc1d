// Refusals in words: the file's header read again, step by step as the
// reader reads it, up to the step that refused it.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "decode.h"
#include "embedding.h"
#include "reader.h"

namespace iffsubs {

namespace {

// Files of other kinds: pictures by the bytes they start with, IFF forms
// by their type.
struct OtherKind {
    // The bytes a file of that kind starts with, or, for an IFF form, the four bytes of its type
    // compared whole.
    std::string_view mark;
    const char* kind;
};
// not_a_form tests these in order, before it looks for the FORM mark; "BM" is only two bytes, so
// any file that starts with them is named a BMP picture.
constexpr OtherKind OTHER_PICTURES[] = {
    {"\x89PNG", "a PNG picture"},
    {"GIF8", "a GIF picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"BM", "a BMP picture"},
};
// Each mark is compared with the whole four-byte type that follows the FORM's size.
constexpr OtherKind OTHER_FORMS[] = {
    {"ANIM", "an animation"},
    {"8SVX", "a sound"},
    {"AIFF", "a sound"},
    {"SMUS", "a piece of music"},
    {"RGBN", "a true-colour picture"},
    {"RGB8", "a true-colour picture"},
    {"DEEP", "a true-colour picture"},
};

// The number of planes above which a picture has more than 256 colours.
constexpr unsigned TRUE_COLOUR_PLANES = 24;

// Lets starts_with and substr work on the file's bytes as characters.
std::string_view text_of(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Four bytes as they would be printed, each one that is not a printable
// character as '?'.
std::string printable(std::string_view id)
{
    // Works on a copy, so the caller's view of the file is left as it was.
    std::string text(id);
    // Where char is signed, bytes of 0x80 and above are negative and fail c < ' '; where it is
    // unsigned, they fail c > '~'. Either way they print as '?'.
    for (char& c : text)
        if (c < ' ' || c > '~')
            c = '?';
    return text;
}

// Goes from the broadest reason to the narrowest: an empty file, another kind of picture, no FORM
// mark, a header cut short, a known form type of another kind, then any other form type.
std::string not_a_form(std::span<const std::uint8_t> bytes)
{
    const std::string_view start = text_of(bytes);
    if (bytes.empty())
        return "The file is empty.";
    for (const OtherKind& other : OTHER_PICTURES)
        if (start.starts_with(other.mark))
            return std::string("It is ") + other.kind + ", not an LBM file.";
    if (!start.starts_with(ID_FORM))
        return "It is not an LBM file: those start with \"FORM\", the mark of an IFF file.";
    // Without this check, substr below would give fewer than ID_SIZE bytes of type.
    if (bytes.size() < FORM_HEADER_SIZE)
        return "The file ends inside its IFF header, before the FORM's type.";
    // The form type is the last ID_SIZE bytes of the FORM header.
    const std::string_view type = start.substr(FORM_HEADER_SIZE - ID_SIZE, ID_SIZE);
    for (const OtherKind& other : OTHER_FORMS)
        if (type == other.mark)
            return "It is an IFF file of type \"" + printable(type) + "\", " + other.kind +
                   ", not a picture of type PBM, ILBM or ACBM.";
    return "It is an IFF file of type \"" + printable(type) + "\", not a picture of type PBM, ILBM or ACBM.";
}

// The bitmap header's fields, or the sentence that says why there are none.
std::string read_header(std::span<const std::uint8_t> bytes, BitMapHeader& header)
{
    // Reads over its own stream from the file's start, so the caller's stream does not move.
    InputStream stream = stream_over(bytes);
    std::uint32_t size = 0;
    // Any result but FAILURE_NONE is taken to mean the file has no BMHD chunk.
    if (find_chunk(ID_BMHD, stream, size) != FAILURE_NONE)
        return "It has no bitmap header (BMHD chunk), which gives the picture's size.";
    // Only the exact size passes; a larger BMHD is refused too.
    if (size != BMHD_SIZE)
        return "Its bitmap header (BMHD chunk) says it holds " + std::to_string(size) + " bytes; it must hold " +
               std::to_string(BMHD_SIZE) + ".";
    // stream_take gives fewer bytes when the file ends early.
    const std::span<const std::uint8_t> fields = stream_take(stream, BMHD_SIZE);
    if (fields.size() < BMHD_SIZE)
        return "The file ends inside its bitmap header (BMHD chunk).";
    std::memcpy(&header, fields.data(), BMHD_SIZE);
    big_endian_fields(header);
    // The width is tested first, so a picture 0 by 0 is called 0 pixels wide.
    if (header.Width == 0 || header.Height == 0)
        return std::string("Its bitmap header says the picture is 0 pixels ") + (header.Width == 0 ? "wide." : "high.");
    // An empty sentence means the header is usable; callers test for it with empty().
    return {};
}

// Takes the reader's steps again in order: form type, bitmap header, palette, then the ABIT or
// BODY chunk. The palette is searched for on the stream that read_form_type moved, since
// read_header uses a stream of its own.
std::string why_invalid(std::span<const std::uint8_t> bytes)
{
    InputStream stream = stream_over(bytes);
    FormType type = FORM_TYPE_PBM;
    if (read_form_type(stream, type) != FAILURE_NONE)
        return not_a_form(bytes);
    BitMapHeader header{};
    if (std::string why = read_header(bytes, header); !why.empty())
        return why;
    std::uint32_t size = 0;
    if (find_chunk(ID_CMAP, stream, size) != FAILURE_NONE)
        return header.Planes > CHUNKY_PLANES ? "It has no palette (CMAP chunk): with " + std::to_string(header.Planes) +
                                                   " planes it is a true-colour picture, not one of up to 256 colours."
                                             : "It has no palette (CMAP chunk), so its colours are unknown.";
    // Filled only to find out whether read_cmap succeeds.
    std::uint8_t palette[PALETTE_SIZE];
    if (read_cmap(stream, palette, PALETTE_ENTRIES) != FAILURE_NONE)
        return "The file ends inside its palette (CMAP chunk).";
    // An ACBM keeps its picture in ABIT; every other type keeps it in BODY.
    if (type == FORM_TYPE_ACBM && find_abit(stream) != FAILURE_NONE)
        return "It has no ABIT chunk, where an ACBM file keeps its picture.";
    if (type != FORM_TYPE_ACBM && find_body(stream) != FAILURE_NONE)
        return "It has no BODY chunk: the picture itself is missing.";
    return "It is not an LBM picture this program can read.";
}

std::string why_undecodable(std::span<const std::uint8_t> bytes)
{
    InputStream stream = stream_over(bytes);
    FormType type = FORM_TYPE_PBM;
    BitMapHeader header{};
    if (read_form_type(stream, type) != FAILURE_NONE || !read_header(bytes, header).empty())
        return "Its picture could not be read.";
    if (header.Planes == 0)
        return "Its bitmap header gives it no bit planes, so it holds no pixels.";
    // This is tested before decodable, so a 24-plane file is named as true-colour instead of
    // getting the general count of planes.
    if (header.Planes == TRUE_COLOUR_PLANES)
        return "It has 24 bit planes: a true-colour picture of millions of colours, not one of up to 256.";
    if (!decodable(type, header))
        return "It has " + std::to_string(header.Planes) +
               " bit planes; only pictures of 1 to 8 planes (up to 256 colours) can be centered.";
    // PBM is skipped here, so only the other form types are tested for HAM.
    if (type != FORM_TYPE_PBM && hold_and_modify(display_mode(stream)))
        return "It is a hold-and-modify (HAM) picture: most of its pixels change a part of the colour before them "
               "instead of naming a palette colour, so it is no palette picture to center.";
    return "Its picture data could not be read.";
}

// When the header cannot be read, the sentence gives the limit without the picture's width.
std::string why_too_wide(std::span<const std::uint8_t> bytes, std::size_t max_width)
{
    BitMapHeader header{};
    const std::string limit = std::to_string(max_width);
    if (!read_header(bytes, header).empty())
        return "It is wider than the " + limit + " pixels it would be centered to.";
    return "It is " + std::to_string(header.Width) + " pixels wide: wider than the " + limit +
           " pixels it would be centered to.";
}

}  // namespace

// The kinds FAILURE_CHECK, and any kind the switch does not name, fall through to the sentence
// about memory.
std::string refusal_reason(std::span<const std::uint8_t> bytes, Failure failure, std::size_t max_width)
{
    switch (failure.kind) {
    case FAILURE_NONE: return {};
    case FAILURE_INVALID: return why_invalid(bytes);
    case FAILURE_UNDECODABLE: return why_undecodable(bytes);
    case FAILURE_TOO_WIDE: return why_too_wide(bytes, max_width);
    case FAILURE_CANNOT_OPEN: return "The file could not be opened.";
    case FAILURE_WRITING: return "The centered file would be larger than an IFF file can hold.";
    case FAILURE_CHECK: break;
    }
    return "The picture needs more memory than could be had.";
}

}  // namespace iffsubs
