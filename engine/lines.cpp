// The lines of the layer: the irregular (free-hand) selection line, given in
// image pixels and drawn at its zoom, and the zigzag line, in view pixels.
#include <cmath>
#include <new>

#include "engine/draw_engine_object.h"

namespace drawengine {
namespace {

constexpr int kMaxPoints = 1 << 22;
constexpr double kMaxCoordinate = 1 << 22;
constexpr double kHandleHalf = 3;
constexpr double kDash = 4;

double Clamped(double v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

}  // namespace

void CDrawEngine::ReboundIrregularLine() {
  Rect bounds;
  double left = 0, top = 0, right = 0, bottom = 0;
  for (std::size_t i = 0; i < m_line.points.size(); ++i) {
    const double x = Clamped(m_line.points[i].x * m_line.zoom);
    const double y = Clamped(m_line.points[i].y * m_line.zoom);
    if (i == 0) left = right = x, top = bottom = y;
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  if (!m_line.points.empty())
    bounds = Rect::Around(left, top, right + 1, bottom + 1, kHandleHalf + 3);
  m_line.bounds = bounds;
}

HRESULT CDrawEngine::UpdateIrregularLine(LinePoint *points, BYTE *flags, int count, double zoom) {
  if (count < 0 || count > kMaxPoints || !std::isfinite(zoom) || zoom <= 0 || zoom > 1 << 16) {
    return E_INVALIDARG;
  }
  if (count > 0 && (points == nullptr || flags == nullptr)) return E_POINTER;
  IrregularLine line;
  try {
    line.points.assign(points, points + count);
    line.flags.assign(flags, flags + count);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  line.zoom = zoom;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  const Rect old = m_line.bounds;
  m_line = std::move(line);
  ReboundIrregularLine();
  RenderLayer(old.Union(m_line.bounds));
  return S_OK;
}

HRESULT CDrawEngine::UpdateIrregularLinePoints(LinePoint *points, int count) {
  if (count < 0 || count > kMaxPoints) return E_INVALIDARG;
  if (count > 0 && points == nullptr) return E_POINTER;
  std::vector<LinePoint> replaced;
  try {
    replaced.assign(points, points + count);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  const Rect old = m_line.bounds;
  m_line.points = std::move(replaced);
  // Flags stay with the points that are still there; new points have none.
  try {
    m_line.flags.resize(m_line.points.size(), 0);
  } catch (const std::bad_alloc &) {
    m_line = IrregularLine{};
  }
  ReboundIrregularLine();
  RenderLayer(old.Union(m_line.bounds));
  return S_OK;
}

HRESULT CDrawEngine::SetIrregularLineStyle(bool dashed, const BYTE *color, bool closed) {
  if (color == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_lock);
  m_lineStyle = {dashed, Color::FromBgra(color), closed};
  RenderLayer(m_line.bounds);
  return S_OK;
}

HRESULT CDrawEngine::AddIrregularLineBGImgShift() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  m_antPhase = (m_antPhase + 7) % 8;  // the ants move one pixel on
  RenderLayer(m_line.bounds.Union(m_boundary.bounds));
  return S_OK;
}

HRESULT CDrawEngine::drawZigzagLine(ZigzagVertex *vertices, int count, const DWORD *color) {
  if (count < 0 || count > kMaxPoints) return E_INVALIDARG;
  if (color == nullptr || (count > 0 && vertices == nullptr)) return E_POINTER;
  ZigzagLine zigzag;
  zigzag.color = Color::FromArgb(*color);
  double left = 0, top = 0, right = 0, bottom = 0;
  try {
    zigzag.vertices.reserve(count);
    for (int i = 0; i < count; ++i) {
      const double x = Clamped(vertices[i].x), y = Clamped(vertices[i].y);
      if (i == 0) left = right = x, top = bottom = y;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
      zigzag.vertices.push_back({vertices[i].x, vertices[i].y});
    }
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  if (count > 0) zigzag.bounds = Rect::Around(left, top, right + 1, bottom + 1, 4);
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  const Rect old = m_zigzag.bounds;
  m_zigzag = std::move(zigzag);
  RenderLayer(old.Union(m_zigzag.bounds));
  return S_OK;
}

void CDrawEngine::DrawLines(cairo_t *cr, const Rect &damage) const {
  if (!m_line.points.empty() && m_line.bounds.Intersects(damage)) {
    const double zoom = m_line.zoom;
    auto at = [&](std::size_t i, double *x, double *y) {
      *x = Clamped(m_line.points[i].x * zoom) + 0.5;
      *y = Clamped(m_line.points[i].y * zoom) + 0.5;
    };
    for (std::size_t i = 0; i < m_line.points.size(); ++i) {
      double x, y;
      at(i, &x, &y);
      const bool starts = i == 0 || (m_line.flags[i] & 2) != 0;
      if (starts && i > 0 && m_lineStyle.closed) cairo_close_path(cr);
      starts ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    if (m_lineStyle.closed) cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (m_lineStyle.dashed) {
      // Dashes of the line colour over black, moving with the ants' phase.
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke_preserve(cr);
      cairo_set_dash(cr, &kDash, 1, 8 - m_antPhase);
      m_lineStyle.color.Use(cr);
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
    } else {
      m_lineStyle.color.Use(cr);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
    for (std::size_t i = 0; i < m_line.points.size(); ++i) {
      if ((m_line.flags[i] & 1) == 0) continue;
      double x, y;
      at(i, &x, &y);
      cairo_rectangle(cr, x - kHandleHalf, y - kHandleHalf, 2 * kHandleHalf, 2 * kHandleHalf);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  if (m_zigzag.vertices.size() > 1 && m_zigzag.bounds.Intersects(damage)) {
    for (std::size_t i = 0; i < m_zigzag.vertices.size(); ++i) {
      const double x = Clamped(m_zigzag.vertices[i].x) + 0.5;
      const double y = Clamped(m_zigzag.vertices[i].y) + 0.5;
      i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    m_zigzag.color.Use(cr);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
}

}  // namespace drawengine
