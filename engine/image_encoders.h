// Encoders of a saved picture. An encoder turns a cairo image surface into
// the bytes of one file format and hands them, in order, to a sink.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>

#include "platform/types/wintypes.h"

namespace drawengine {

// Takes the next bytes of the file; false when they could not be written.
using ByteSink = std::function<bool(const unsigned char *data, std::size_t length)>;

// Writes the whole picture to the sink: S_OK, or why it could not.
using ImageEncoder = HRESULT (*)(cairo_surface_t *picture, const ByteSink &sink);

HRESULT EncodePng(cairo_surface_t *picture, const ByteSink &sink);

// Binary PPM ("P6"): a header and three bytes a pixel, red, green, blue,
// rows from the top; the raw form that a viewer reads back in a few
// milliseconds, even in part (Tk's photo images read a rectangle of a PPM
// file), where a PNG must be inflated whole. PPM has no alpha: a pixel that
// is not opaque is written as it shows over black (its premultiplied colour).
HRESULT EncodePpm(cairo_surface_t *picture, const ByteSink &sink);

}  // namespace drawengine
