// Saving a canvas: the graph, or the view (the photo with the layer over
// it), encoded by the encoder the file's name asks for and written through
// the careful save of safe_save.h.
#include <strings.h>

#include <string>

#include "engine/draw_engine_object.h"
#include "engine/image_encoders.h"
#include "engine/safe_save.h"
#include "platform/text/utf8.h"

namespace drawengine {
namespace {

// A name ending in ".ppm", in any case, is saved as PPM; any other as PNG.
ImageEncoder EncoderFor(const std::string &path) {
  static const char kPpm[] = ".ppm";
  const std::size_t length = sizeof kPpm - 1;
  const bool ppm =
      path.size() >= length && strcasecmp(path.c_str() + path.size() - length, kPpm) == 0;
  return ppm ? EncodePpm : EncodePng;
}

}  // namespace

HRESULT CDrawEngine::ComposePicture(bool graph, Surface *picture) {
  if (!graph && !m_photo) return E_UNEXPECTED;
  // What a failed render left undrawn is drawn first.
  const bool graphShown =
      m_graph.drawn && cairo_surface_status(m_graph.canvas.get()) == CAIRO_STATUS_SUCCESS;
  HRESULT hr = graph ? (graphShown ? S_OK : RenderGraph()) : RenderLayer({});
  if (SUCCEEDED(hr) && !graph) hr = Revive(m_photo);
  if (FAILED(hr)) return hr;
  const int width = graph ? kGraphSize : m_width, height = graph ? kGraphSize : m_height;
  picture->reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(picture->get()) != CAIRO_STATUS_SUCCESS) return E_OUTOFMEMORY;
  cairo_t *cr = cairo_create(picture->get());
  cairo_set_source_surface(cr, graph ? m_graph.canvas.get() : m_photo.get(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  if (!graph && HasLayer()) {
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, m_layer.get(), 0, 0);
    cairo_paint(cr);
  }
  hr = StatusResult(cr);
  cairo_destroy(cr);
  return hr;
}

HRESULT CDrawEngine::SaveGraphToImage(const wchar_t *path, const wchar_t *what) {
  return HResultOf([&]() -> HRESULT {
    if (path == nullptr || what == nullptr) return E_POINTER;
    const std::wstring kind(what);
    if ((kind != L"graph" && kind != L"view") || *path == L'\0') return E_INVALIDARG;
    std::string file;
    if (!winplatform::WideToPathBytes(path, &file)) return E_INVALIDARG;
    // A copy is taken under the lock and written without it.
    Surface picture;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      const HRESULT composed = ComposePicture(kind == L"graph", &picture);
      if (FAILED(composed)) return composed;
    }
    const ImageEncoder encode = EncoderFor(file);
    return SaveFileSafely(file, [&](const ByteSink &sink) { return encode(picture.get(), sink); });
  });
}

}  // namespace drawengine
