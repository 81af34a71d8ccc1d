// Body decoding: body data, read from the stream's position on, into one
// byte per pixel, whatever the layout: PBM, ILBM (interleaved, or vertical
// runs) or ACBM (contiguous planes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "failures.h"
#include "format.h"
#include "stream.h"

namespace iffsubs {

// Whether a body of this form type and header decodes into palette indices
// (1 to 8 planes): the one place the plane count is judged.
bool decodable(FormType form_type, const BitMapHeader& header);

// Decodes `rows` rows of Width palette indices into `pixels`. Returns
// FAILURE_UNDECODABLE for a body that is not decodable or a buffer it
// cannot have (both before reading anything), or when the stream reported
// a read error; else FAILURE_NONE. A body that ends early is no failure:
// every missing byte reads as MISSING_BYTE.
Failure decode_body(FormType form_type, const BitMapHeader& header, std::uint8_t* pixels, std::size_t rows,
                    InputStream& stream);

// What every decoder returns once its rows are done: FAILURE_UNDECODABLE
// when a read reached past the bytes of a failed read, else FAILURE_NONE.
Failure stream_result(const InputStream& stream);

}  // namespace iffsubs
