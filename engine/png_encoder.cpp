// PNG, through cairo's own encoder.
#include "engine/cairo_status.h"
#include "engine/image_encoders.h"

namespace drawengine {
namespace {

// Encodes a surface as PNG, with cairo handing each encoded piece to the sink; a false return
// becomes a write error.
cairo_status_t WriteToSink(void *closure, const unsigned char *data, unsigned int length) {
  const ByteSink &sink = *static_cast<const ByteSink *>(closure);
  return sink(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

HRESULT EncodePng(cairo_surface_t *picture, const ByteSink &sink) {
  // The closure parameter is a non-const pointer; WriteToSink restores the const before use.
  return FromCairoStatus(
      cairo_surface_write_to_png_stream(picture, WriteToSink, const_cast<ByteSink *>(&sink)));
}

}  // namespace drawengine
