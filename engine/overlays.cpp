// Retained overlays: one cursor at a time (brush, red-eye or spot-removal),
// one ellipse, any number of spot-removal ellipses and arrows. Integer
// coordinates name pixels, so shapes are centred on pixel centres.
#include <cmath>

#include "engine/draw_engine_object.h"
#include "platform/text/utf8.h"

namespace drawengine {
namespace {

// Larger positions and sizes would leave the range of Cairo's fixed-point
// coordinates.
constexpr double kMaxCoordinate = 1 << 22;
constexpr double kPi = 3.14159265358979323846;
constexpr double kHandleHalf = 3;
const Color kShadow{0, 0, 0, 0.6};
const Color kWhite{1, 1, 1, 1};

// Turns away NaN and infinities as well as values out of range; the limit itself is allowed.
bool Usable(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate; }
bool UsableSize(double value) { return Usable(value) && value >= 0; }

void CirclePath(cairo_t *cr, double cx, double cy, double radius) {
  // Without a new sub-path, cairo_arc would draw a line from the current point to the start of the
  // circle.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
}

// Builds the ellipse as a scaled unit circle. The path survives cairo_restore but the scale does
// not, so a later stroke has the same width all round. Both radii must be above zero: a zero scale
// cannot be inverted and would put the context in error.
void EllipsePath(cairo_t *cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}

// Strokes the current path with a dark rim under the colour, so that it
// shows on light and dark photos alike.
void StrokeOnShadow(cairo_t *cr, const Color &color, double width) {
  kShadow.Use(cr);
  // Two pixels wider than the colour, so one pixel of rim shows on each side. The first stroke
  // keeps the path for the second, which uses it up.
  cairo_set_line_width(cr, width + 2);
  cairo_stroke_preserve(cr);
  color.Use(cr);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void Crosshair(cairo_t *cr, double cx, double cy, double arm, const Color &color) {
  cairo_move_to(cr, cx - arm, cy);
  cairo_line_to(cr, cx + arm, cy);
  cairo_move_to(cr, cx, cy - arm);
  cairo_line_to(cr, cx, cy + arm);
  StrokeOnShadow(cr, color, 1);
}

// Uses the numbering of SetColorComponent: 1 to 3 pick a channel, 0 means all three and gives
// white.
Color RedEyeColor(int component) {
  switch (component) {
    case 1:
      return {1, 0, 0, 1};
    case 2:
      return {0, 1, 0, 1};
    case 3:
      return {0, 0.4, 1, 1};
    default:
      return kWhite;
  }
}

}  // namespace

// Completes a cursor before it is installed: its bounds, and the image and place of its label.
// Needs m_lock held, as it reads m_cursor, which is still the old cursor and stays unchanged if
// this fails.
HRESULT CDrawEngine::PrepareCursor(Cursor &cursor) const {
  const double cx = cursor.x + 0.5, cy = cursor.y + 0.5;
  // At least 6, the longest arm of the crosshair, so that a tiny cursor's crosshair still lies
  // within the bounds.
  const double reach = std::max(cursor.outerRadius, 6);
  cursor.bounds =
      Rect::Around(cx - reach, cy - reach, cx + reach, cy + reach, cursor.lineWidth / 2.0 + 3);
  if (cursor.label.empty()) return S_OK;
  if (cairo_scaled_font_status(m_labelFont.get()) != CAIRO_STATUS_SUCCESS) return E_OUTOFMEMORY;
  constexpr int kPad = 3;  // room for the dark rim around the letters
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(m_labelFont.get(), cursor.label.c_str(), &extents);
  // With the same text and colour the old cursor's image is shared, so a cursor that merely moves
  // does not have its label drawn again.
  if (m_cursor && m_cursor->label == cursor.label && m_cursor->color == cursor.color &&
      m_cursor->labelImage &&
      cairo_surface_status(m_cursor->labelImage.get()) == CAIRO_STATUS_SUCCESS) {
    cursor.labelImage = m_cursor->labelImage;
  } else {
    // Sized from the ink of the text: a width of 30.2 gives 31 + 6 + 1 = 38 pixels.
    const int width = static_cast<int>(std::ceil(extents.width)) + 2 * kPad + 1;
    const int height = static_cast<int>(std::ceil(extents.height)) + 2 * kPad + 1;
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t *cr = cairo_create(image);
    cairo_set_scaled_font(cr, m_labelFont.get());
    // Text is placed by its origin, not its corner; taking off the bearings puts the top left of
    // the ink at (kPad, kPad).
    cairo_move_to(cr, kPad - extents.x_bearing, kPad - extents.y_bearing);
    cairo_text_path(cr, cursor.label.c_str());
    kShadow.Use(cr);
    // Half of this width, 1.5 pixels, falls outside the letters and fits in the padding; the fill
    // then covers the inner half.
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    cursor.color.Use(cr);
    cairo_fill(cr);
    const HRESULT drawn = StatusResult(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    // The label takes ownership before the checks below, so each way out releases the image.
    cursor.labelImage.reset(image, cairo_surface_destroy);
    // A label too long for an image surface is left out.
    if (cairo_surface_status(image) == CAIRO_STATUS_INVALID_SIZE) {
      cursor.labelImage.reset();
      return S_OK;
    }
    if (FAILED(drawn)) return drawn;
  }
  // Below and to the right of the cursor, on whole pixels.
  cursor.labelLeft = static_cast<std::int64_t>(std::floor(cx + reach + 4)) - kPad;
  cursor.labelTop = static_cast<std::int64_t>(std::floor(cy + reach + 4)) - kPad;
  // The label counts as part of the cursor, so that moving or removing the cursor also redraws the
  // area under its label.
  cursor.bounds = cursor.bounds.Union(
      {cursor.labelLeft, cursor.labelTop,
       cursor.labelLeft + cairo_image_surface_get_width(cursor.labelImage.get()),
       cursor.labelTop + cairo_image_surface_get_height(cursor.labelImage.get())});
  return S_OK;
}

// Installs a cursor, or removes the present one when given none. The damage joins the old and new
// bounds, so the old cursor is wiped in the same drawing. Needs m_lock held and the bounds already
// set by PrepareCursor.
HRESULT CDrawEngine::SetCursor(std::optional<Cursor> cursor) {
  Rect damage = m_cursor ? m_cursor->bounds : Rect{};
  if (cursor) damage = damage.Union(cursor->bounds);
  m_cursor = std::move(cursor);
  return RenderLayer(damage);
}

HRESULT CDrawEngine::DrawBrushCursor(int x, int y, int outerRadius, int innerRadius, int lineWidth,
                                     int color, int shape, int flags, const wchar_t *label) {
  return HResultOf([&]() -> HRESULT {
    // A shape of 0 is round and 1 is square; a line width of 0 is accepted and drawn as 1.
    if (!Usable(x) || !Usable(y) || !UsableSize(outerRadius) || !UsableSize(innerRadius) ||
        lineWidth < 0 || lineWidth > 256 || (shape != 0 && shape != 1)) {
      return E_INVALIDARG;
    }
    Cursor cursor;
    cursor.x = x, cursor.y = y;
    cursor.outerRadius = outerRadius, cursor.innerRadius = innerRadius;
    cursor.lineWidth = std::max(lineWidth, 1);
    cursor.color = Color::FromArgb(static_cast<DWORD>(color));
    cursor.square = shape == 1;
    cursor.crosshair = (flags & 1) != 0;
    if (label != nullptr) cursor.label = winplatform::WideToUtf8(label);
    return ShowCursor(std::move(cursor));
  });
}

HRESULT CDrawEngine::ShowCursor(Cursor cursor) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  // Prepared before SetCursor replaces m_cursor, so the old label image can be reused and a
  // failure leaves the old cursor showing.
  const HRESULT prepared = PrepareCursor(cursor);
  if (FAILED(prepared)) return prepared;
  return SetCursor(std::move(cursor));
}

// The red-eye and spot-removal cursors: a circle of the radius, its crosshair
// in flags bit 0.
CDrawEngine::Cursor CDrawEngine::RoundCursor(CursorKind kind, int x, int y, int radius, int flags) {
  Cursor cursor;
  cursor.kind = kind;
  cursor.x = x, cursor.y = y, cursor.outerRadius = radius;
  cursor.crosshair = (flags & 1) != 0;
  return cursor;
}

HRESULT CDrawEngine::DrawRedEyeCursor(int x, int y, int radius, int flags) {
  if (!Usable(x) || !Usable(y) || !UsableSize(radius)) return E_INVALIDARG;
  Cursor cursor = RoundCursor(CursorKind::kRedEye, x, y, radius, flags);
  // No colour is set: DrawOverlays picks it from the graph's channel each time, so a change of
  // channel recolours a cursor already shown.
  cursor.lineWidth = 2;
  return ShowCursor(std::move(cursor));
}

HRESULT CDrawEngine::DrawSpotRemovalCursor(int x, int y, int radius, int flags) {
  if (!Usable(x) || !Usable(y) || !UsableSize(radius)) return E_INVALIDARG;
  Cursor cursor = RoundCursor(CursorKind::kSpotRemoval, x, y, radius, flags);
  cursor.lineWidth = 1;
  cursor.color = kWhite;
  return ShowCursor(std::move(cursor));
}

// Replaces the single ellipse: style 0 removes it, 1 draws it solid, 2 dashed.
HRESULT CDrawEngine::DrawEllipse(int x, int y, int width, int height, int lineWidth, int style) {
  if (style < 0 || style > 2 || lineWidth < 0 || lineWidth > 256) return E_INVALIDARG;
  // A box dragged up or to the left has a negative size.
  std::int64_t left = x, top = y, w = width, h = height;
  // An x of 100 with a width of -30 becomes a left of 70 and a width of 30. In 64 bits even the
  // smallest int can be negated.
  if (w < 0) left += w, w = -w;
  if (h < 0) top += h, h = -h;
  if (!Usable(left) || !Usable(top) || !UsableSize(w) || !UsableSize(h)) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  Rect damage = m_ellipse ? m_ellipse->bounds : Rect{};
  if (style == 0) {
    m_ellipse.reset();
  } else {
    const int line = std::max(lineWidth, 1);
    // The box includes its last pixel, hence the 1.0: a left of 5 and a width of 10 cover pixels 5
    // to 15, so the bounds run from 5 to 16 before the margin.
    m_ellipse = Ellipse{static_cast<int>(left),
                        static_cast<int>(top),
                        static_cast<int>(w),
                        static_cast<int>(h),
                        line,
                        style == 2,
                        Rect::Around(left, top, left + w + 1.0, top + h + 1.0, line / 2.0 + 2)};
    damage = damage.Union(m_ellipse->bounds);
  }
  return RenderLayer(damage);
}

// Adds an ellipse to those already kept; they stay until HideAllPoints.
HRESULT CDrawEngine::DrawSpotRemovalEllipse(float centerX, float centerY, float radiusX,
                                            float radiusY, ARGB_COLOR color, int lineWidth,
                                            bool filled, bool centerHandle) {
  return HResultOf([&]() -> HRESULT {
    if (!Usable(centerX) || !Usable(centerY) || !UsableSize(radiusX) || !UsableSize(radiusY) ||
        lineWidth < 0 || lineWidth > 256) {
      return E_INVALIDARG;
    }
    const int line = std::max(lineWidth, 1);
    const double cx = centerX + 0.5, cy = centerY + 0.5;
    // The margin is at least 5, so the centre handle, 3 pixels each way plus its outline, fits
    // even when both radii are 0.
    SpotEllipse spot{centerX,
                     centerY,
                     radiusX,
                     radiusY,
                     Color::FromArgb(color),
                     line,
                     filled,
                     centerHandle,
                     Rect::Around(cx - radiusX, cy - radiusY, cx + radiusX, cy + radiusY,
                                  std::max(line / 2.0 + 2, kHandleHalf + 2))};
    std::lock_guard<std::mutex> lock(m_lock);
    if (!HasLayer()) return E_UNEXPECTED;
    return Keep(m_spotEllipses, spot);
  });
}

HRESULT CDrawEngine::DrawArrow(int tipX, int tipY, int angle, ARGB_COLOR color) {
  return HResultOf([&]() -> HRESULT {
    if (!Usable(tipX) || !Usable(tipY)) return E_INVALIDARG;
    const double tx = tipX + 0.5, ty = tipY + 0.5;
    // The remainder keeps its sign, so -90 stays -90, which the sine and cosine accept. The square
    // around the tip holds the shaft at any angle, so the bounds need no trigonometry.
    Arrow arrow{tipX, tipY, angle % 360, Color::FromArgb(color),
                Rect::Around(tx - kArrowLength, ty - kArrowLength, tx + kArrowLength,
                             ty + kArrowLength, 3)};
    std::lock_guard<std::mutex> lock(m_lock);
    if (!HasLayer()) return E_UNEXPECTED;
    return Keep(m_arrows, arrow);
  });
}

HRESULT CDrawEngine::HideAllPoints() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  // The bounds are gathered before anything is reset, since afterwards the area to redraw would be
  // lost. The irregular and zigzag lines are not touched.
  Rect damage = m_cursor ? m_cursor->bounds : Rect{};
  if (m_ellipse) damage = damage.Union(m_ellipse->bounds);
  damage = damage.Union(ForgetKept(m_spotEllipses)).Union(ForgetKept(m_arrows));
  m_cursor.reset();
  m_ellipse.reset();
  return RenderLayer(damage);
}

// Adds a shape by drawing it alone onto the kept image, over the earlier ones, so the cost does
// not grow with their number unless part of the image is stale. Needs m_lock held and a layer.
template <class Shape>
HRESULT CDrawEngine::Keep(KeptShapes<Shape> &kept, const Shape &shape) {
  // The image must exist and show all earlier shapes first, or the new one would end up beneath
  // those redrawn later.
  HRESULT hr = RefreshKept(kept);
  if (FAILED(hr)) return hr;
  kept.shapes.push_back(shape);
  const Rect before = kept.bounds;
  kept.bounds = kept.bounds.Union(shape.bounds);
  cairo_t *cr = cairo_create(kept.image.get());
  // Nothing may be painted outside the shape's bounds, because that is the area cleared if the
  // shape has to be taken back.
  const Rect clip = shape.bounds.Intersect(LayerRect());
  cairo_rectangle(cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
  cairo_clip(cr);
  DrawShape(cr, shape);
  hr = StatusResult(cr);
  cairo_destroy(cr);
  if (SUCCEEDED(hr)) hr = RenderLayer(shape.bounds);
  if (FAILED(hr)) {
    // Whatever of the shape reached the image or the layer goes again.
    kept.shapes.pop_back();
    kept.bounds = before;
    // Marks the area so that the next RefreshKept clears it and redraws the remaining shapes
    // there; the layer's own copy of the area is noted separately in m_unrendered.
    kept.stale = kept.stale.Union(shape.bounds);
    m_unrendered = m_unrendered.Union(shape.bounds);
  }
  return hr;
}

// Brings the kept image up to date with its list of shapes, redrawing just the stale area. The
// area stays marked if drawing fails, so the next call tries again.
template <class Shape>
HRESULT CDrawEngine::RefreshKept(KeptShapes<Shape> &kept) {
  if (kept.image && cairo_surface_status(kept.image.get()) != CAIRO_STATUS_SUCCESS) {
    kept.image.reset();  // failed in an earlier drawing: made again
  }
  if (!kept.image) {
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return E_OUTOFMEMORY;
    kept.image = std::move(image);
    // A new image is fully transparent, so everything the kept shapes cover has to be drawn.
    kept.stale = kept.bounds;
  }
  const Rect stale = kept.stale.Intersect(LayerRect());
  if (stale.Empty()) return S_OK;
  cairo_t *cr = cairo_create(kept.image.get());
  cairo_rectangle(cr, stale.x0, stale.y0, stale.x1 - stale.x0, stale.y1 - stale.y0);
  cairo_clip(cr);
  // The clip confines the clearing to the stale area; pixels outside it are still right and stay.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Goes in the order the shapes were added, so later ones stay on top. A shape that reaches
  // partly in is drawn whole, and the clip keeps its translucent edges from being painted twice
  // outside.
  for (const Shape &shape : kept.shapes) {
    if (shape.bounds.Intersects(stale)) DrawShape(cr, shape);
  }
  const HRESULT hr = StatusResult(cr);
  cairo_destroy(cr);
  if (SUCCEEDED(hr)) kept.stale = Rect{};
  return hr;
}

// Paints from the bottom up: ellipse, spot-removal ellipses, arrows, cursor. The damage only
// selects what is drawn; no clip is set here. Needs m_lock held, as it may refresh the kept
// images.
HRESULT CDrawEngine::DrawOverlays(cairo_t *cr, const Rect &damage) {
  if (m_ellipse && m_ellipse->bounds.Intersects(damage) && m_ellipse->width > 0 &&
      m_ellipse->height > 0) {
    const Ellipse &e = *m_ellipse;
    // Runs through the centres of the border pixels: an x of 5 and a width of 10 give a centre of
    // 10.5 and a radius of 5, so the outline goes from 5.5 to 15.5.
    EllipsePath(cr, e.x + (e.width + 1) / 2.0, e.y + (e.height + 1) / 2.0, e.width / 2.0,
                e.height / 2.0);
    if (e.dashed) {
      // White dashes on a black line.
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, e.lineWidth);
      cairo_stroke_preserve(cr);
      const double dash = 4;
      cairo_set_dash(cr, &dash, 1, 0);
      kWhite.Use(cr);
      cairo_stroke(cr);
      // The dash pattern stays in the context, so it is switched off before the shapes that
      // follow.
      cairo_set_dash(cr, nullptr, 0, 0);
    } else {
      StrokeOnShadow(cr, kWhite, e.lineWidth);
    }
  }
  HRESULT hr = S_OK;
  // After a failure the remaining kept images are skipped, but the cursor is still drawn and the
  // first error is returned.
  auto paintKept = [&](auto &kept) {
    if (FAILED(hr) || !kept.bounds.Intersects(damage)) return;
    hr = RefreshKept(kept);
    if (FAILED(hr)) return;
    cairo_set_source_surface(cr, kept.image.get(), 0, 0);
    cairo_paint(cr);
  };
  paintKept(m_spotEllipses);
  paintKept(m_arrows);
  if (m_cursor && m_cursor->bounds.Intersects(damage)) {
    const Cursor &c = *m_cursor;
    const double cx = c.x + 0.5, cy = c.y + 0.5;
    const Color color = c.kind == CursorKind::kRedEye ? RedEyeColor(m_graph.component) : c.color;
    auto outline = [&](double radius) {
      if (c.square) {
        cairo_rectangle(cr, cx - radius, cy - radius, 2 * radius, 2 * radius);
      } else {
        CirclePath(cr, cx, cy, radius);
      }
    };
    if (c.outerRadius > 0) {
      outline(c.outerRadius);
      StrokeOnShadow(cr, color, c.lineWidth);
    }
    if (c.innerRadius > 0) {
      outline(c.innerRadius);
      // The inner ring has half the outer line's width, rounded down but at least 1: a width of 5
      // gives 2.
      StrokeOnShadow(cr, color, std::max(1, c.lineWidth / 2));
    }
    // The arm follows the radius between 3 and 6: a radius of 0 gives 3, 5 gives 5 and 40 gives 6.
    if (c.crosshair) Crosshair(cr, cx, cy, std::min(6, std::max(c.outerRadius, 3)), color);
    if (c.labelImage) {
      cairo_set_source_surface(cr, c.labelImage.get(), c.labelLeft, c.labelTop);
      cairo_paint(cr);
    }
  }
  return hr;
}

void CDrawEngine::DrawShape(cairo_t *cr, const SpotEllipse &spot) {
  const double cx = spot.centerX + 0.5, cy = spot.centerY + 0.5;
  // A radius of 0 would break the scaling in EllipsePath; such a spot shows just its handle, if it
  // has one.
  if (spot.radiusX > 0 && spot.radiusY > 0) {
    EllipsePath(cr, cx, cy, spot.radiusX, spot.radiusY);
    if (spot.filled) {
      spot.color.Use(cr);
      // The path is kept for the outline, whose translucent rim then also darkens the inner edge
      // of the fill.
      cairo_fill_preserve(cr);
    }
    StrokeOnShadow(cr, spot.color, spot.lineWidth);
  }
  if (spot.centerHandle) {
    cairo_rectangle(cr, cx - kHandleHalf, cy - kHandleHalf, 2 * kHandleHalf, 2 * kHandleHalf);
    kWhite.Use(cr);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

void CDrawEngine::DrawShape(cairo_t *cr, const Arrow &arrow) {
  // Counter-clockwise on the screen, whose y axis points down.
  const double radians = arrow.angle * kPi / 180;
  // Unit vector towards the tip: an angle of 0 gives (1, 0), pointing right, and 90 gives (0, -1),
  // pointing up.
  const double dx = std::cos(radians), dy = -std::sin(radians);
  const double tx = arrow.tipX + 0.5, ty = arrow.tipY + 0.5;
  const double headLength = 11, headHalf = 6;
  const double bx = tx - headLength * dx, by = ty - headLength * dy;
  cairo_move_to(cr, tx - kArrowLength * dx, ty - kArrowLength * dy);
  // The shaft stops at the base of the head, and the butt cap adds no length, so its width never
  // blunts the tip.
  cairo_line_to(cr, bx, by);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  StrokeOnShadow(cr, arrow.color, 3);
  cairo_move_to(cr, tx, ty);
  // (-dy, dx) is at right angles to the arrow. At angle 0 the corners are 11 pixels left of the
  // tip, 6 below and 6 above it.
  cairo_line_to(cr, bx - headHalf * dy, by + headHalf * dx);
  cairo_line_to(cr, bx + headHalf * dy, by - headHalf * dx);
  cairo_close_path(cr);
  arrow.color.Use(cr);
  cairo_fill_preserve(cr);
  // The thin outline goes over the fill here, unlike in StrokeOnShadow, where the dark rim lies
  // beneath the colour.
  kShadow.Use(cr);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

}  // namespace drawengine
