// The view: the photo the engine shows and the transparent overlay layer
// over it, into which the retained overlays, lines and the selection
// boundary are rendered. A change renders again only the part of the layer
// it touches.
#include <cstring>
#include <new>

#include "engine/draw_engine_object.h"

namespace drawengine {
namespace {

// Cairo's image surfaces hold at most 32767 pixels a side.
constexpr int kMaxViewSide = 32767;

int BytesPerPixelOf(const char *format) {
  if (format == nullptr || std::strcmp(format, "BGRA") == 0) return 4;
  if (std::strcmp(format, "GRAY") == 0) return 1;
  return 0;
}

// The photo as a cairo surface: premultiplied native-endian ARGB, whose
// bytes on this little-endian machine are blue, green, red, alpha.
Surface MakePhoto(const unsigned char *data, int width, int height, int bytesPerPixel) {
  Surface photo(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(photo.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  unsigned char *pixels = cairo_image_surface_get_data(photo.get());
  const int stride = cairo_image_surface_get_stride(photo.get());
  for (int y = 0; y < height; ++y) {
    unsigned char *out = pixels + static_cast<std::size_t>(stride) * y;
    const unsigned char *in = data + static_cast<std::size_t>(width) * bytesPerPixel * y;
    if (bytesPerPixel == 1) {
      for (int x = 0; x < width; ++x, out += 4) out[0] = out[1] = out[2] = in[x], out[3] = 255;
      continue;
    }
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      const unsigned alpha = in[3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>((in[c] * alpha + 127) / 255);
      out[3] = in[3];
    }
  }
  cairo_surface_mark_dirty(photo.get());
  return photo;
}

Surface MakeLayer(int width, int height) {
  Surface layer(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(layer.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return layer;  // cairo creates image surfaces cleared: transparent
}

}  // namespace

HRESULT Revive(Surface &surface) {
  if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) return S_OK;
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  const unsigned char *pixels = cairo_image_surface_get_data(surface.get());
  if (pixels == nullptr) return E_OUTOFMEMORY;  // a surface that never was
  Surface copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return E_OUTOFMEMORY;
  const int from = cairo_image_surface_get_stride(surface.get());
  const int to = cairo_image_surface_get_stride(copy.get());
  unsigned char *out = cairo_image_surface_get_data(copy.get());
  for (int y = 0; y < height; ++y) {
    std::memcpy(out + static_cast<std::size_t>(to) * y, pixels + static_cast<std::size_t>(from) * y,
                static_cast<std::size_t>(width) * 4);
  }
  cairo_surface_mark_dirty(copy.get());
  surface = std::move(copy);
  return S_OK;
}

HRESULT CDrawEngine::InitBuffer(char *buffer, int length, int width, int height, char *format) {
  if (buffer == nullptr) return E_POINTER;
  const int bytesPerPixel = BytesPerPixelOf(format);
  if (bytesPerPixel == 0 || width < 1 || height < 1 || width > kMaxViewSide ||
      height > kMaxViewSide ||
      static_cast<std::int64_t>(width) * height * bytesPerPixel != length) {
    return E_INVALIDARG;
  }
  // Converted without the lock: the caller's bytes are valid for the call.
  Surface photo =
      MakePhoto(reinterpret_cast<const unsigned char *>(buffer), width, height, bytesPerPixel);
  if (!photo) return E_OUTOFMEMORY;
  std::lock_guard<std::mutex> lock(m_lock);
  if (HasLayer() && (width != m_width || height != m_height)) {
    // A photo of another size: the layer follows it and keeps what it shows.
    Surface layer = MakeLayer(width, height);
    if (!layer) return E_OUTOFMEMORY;
    m_layer = std::move(layer);
    m_width = width, m_height = height;
    m_spotEllipses.image.reset();
    m_arrows.image.reset();
    m_photo = std::move(photo);
    return RenderLayer(LayerRect());
  }
  m_width = width, m_height = height;
  m_photo = std::move(photo);
  return S_OK;
}

HRESULT CDrawEngine::AllocateBuffer() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_photo) return E_UNEXPECTED;  // no view size yet
  Surface layer = MakeLayer(m_width, m_height);
  if (!layer) return E_OUTOFMEMORY;
  m_layer = std::move(layer);
  ForgetLayerContents();
  return S_OK;
}

HRESULT CDrawEngine::ReleaseBuffer() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_layer.reset();
  m_photo.reset();
  m_width = m_height = 0;
  ForgetLayerContents();
  return S_OK;
}

void CDrawEngine::ForgetLayerContents() {
  m_cursor.reset();
  m_ellipse.reset();
  ForgetKept(m_spotEllipses);
  ForgetKept(m_arrows);
  m_unrendered = Rect{};
  m_boundary = Boundary{};
  m_pendingBoundary.reset();
  m_line = IrregularLine{};
  m_zigzag = ZigzagLine{};
}

HRESULT CDrawEngine::RenderLayer(Rect damage) {
  if (!HasLayer()) return S_OK;
  m_unrendered = damage.Union(m_unrendered).Intersect(LayerRect());  // until it is drawn
  const HRESULT revived = Revive(m_layer);
  if (FAILED(revived)) return revived;
  damage = m_unrendered;
  if (damage.Empty()) return S_OK;
  cairo_surface_t *layer = m_layer.get();
  cairo_surface_flush(layer);
  unsigned char *pixels = cairo_image_surface_get_data(layer);
  const std::size_t stride = cairo_image_surface_get_stride(layer);
  for (std::int64_t y = damage.y0; y < damage.y1; ++y) {
    std::memset(pixels + stride * y + damage.x0 * 4, 0, (damage.x1 - damage.x0) * 4);
  }
  DrawBoundary(damage);
  cairo_surface_mark_dirty_rectangle(layer, damage.x0, damage.y0, damage.x1 - damage.x0,
                                     damage.y1 - damage.y0);
  cairo_t *cr = cairo_create(layer);
  cairo_rectangle(cr, damage.x0, damage.y0, damage.x1 - damage.x0, damage.y1 - damage.y0);
  cairo_clip(cr);
  DrawLines(cr, damage);
  HRESULT hr = DrawOverlays(cr, damage);
  if (SUCCEEDED(hr)) hr = StatusResult(cr);
  cairo_destroy(cr);
  cairo_surface_flush(layer);
  if (SUCCEEDED(hr)) m_unrendered = Rect{};
  return hr;
}

}  // namespace drawengine
