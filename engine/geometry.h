// Small value types of the draw engine: pixel rectangles and colours.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>

#include "platform/types/wintypes.h"

namespace drawengine {

// A half-open rectangle of pixels [x0, x1) x [y0, y1). 64-bit, so that sums of
// the 32-bit arguments the engine receives never overflow.
struct Rect {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;

  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  // The pixels within `margin` of the box [left, right] x [top, bottom] of
  // real coordinates.
  static Rect Around(double left, double top, double right, double bottom, double margin);
  Rect Union(const Rect &other) const;
  Rect Intersect(const Rect &other) const;
  bool Intersects(const Rect &other) const { return !Intersect(other).Empty(); }
};

inline Rect Rect::Union(const Rect &other) const {
  if (Empty()) return other;
  if (other.Empty()) return *this;
  return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
          std::max(y1, other.y1)};
}

inline Rect Rect::Intersect(const Rect &other) const {
  Rect r{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
         std::min(y1, other.y1)};
  return r.Empty() ? Rect{} : r;
}

// A straight (not premultiplied) colour with components 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // 0xAARRGGBB.
  static Color FromArgb(DWORD argb) {
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0};
  }
  // Four bytes blue, green, red, alpha (the order of the pixel bytes).
  static Color FromBgra(const BYTE *bytes) {
    return {bytes[2] / 255.0, bytes[1] / 255.0, bytes[0] / 255.0, bytes[3] / 255.0};
  }
  void Use(cairo_t *cr) const { cairo_set_source_rgba(cr, red, green, blue, alpha); }
  bool operator==(const Color &o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
};

}  // namespace drawengine
