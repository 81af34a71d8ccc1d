#include "packed_ilbm.h"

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
    if (data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes bmhd(std::size_t width, std::size_t height)
{
    const auto w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    Bytes out;
    for (const std::uint16_t field : {w, h, std::uint16_t{0}, std::uint16_t{0}})
        append_number(out, field);
    append(out, {CHUNKY_PLANES, 0, COMPRESSION_BYTERUN1, 0});
    append_number(out, std::uint16_t{0});  // TransparentColor
    append(out, {1, 1});                   // XAspect, YAspect
    append_number(out, w);                 // PageWidth
    append_number(out, h);                 // PageHeight
    return out;
}

}  // namespace

Bytes plane_rows(const Bytes& pixels, std::size_t width, std::size_t height)
{
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    Bytes planes(height * CHUNKY_PLANES * plane_row, 0);
    for (std::size_t y = 0; y < height; ++y)
        for (unsigned k = 0; k < CHUNKY_PLANES; ++k)
            for (std::size_t x = 0; x < width; ++x)
                if ((static_cast<unsigned>(pixels[y * width + x]) >> k) & 1u)
                    planes[(y * CHUNKY_PLANES + k) * plane_row + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    return planes;
}

Bytes packed_ilbm_file(const Bytes& pixels, std::size_t width, std::size_t height, const Bytes& palette)
{
    const Bytes planes = plane_rows(pixels, width, height);
    const std::size_t plane_row = ilbm_plane_row_bytes(width);
    Bytes body;
    Bytes packed(byterun1_worst_case(plane_row));
    for (std::size_t r = 0; r < height * CHUNKY_PLANES; ++r) {
        const std::size_t n = pack_byterun1(packed.data(), planes.data() + r * plane_row, plane_row);
        body.insert(body.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    }
    Bytes form(ID_ILBM.begin(), ID_ILBM.end());
    append(form, chunk(ID_BMHD, bmhd(width, height)));
    append(form, chunk(ID_CMAP, palette));
    append(form, chunk(ID_BODY, body));
    return chunk(ID_FORM, form);
}
