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

// Splits a line into runs of a few points, each with its bounds, so that a
// change elsewhere in the layer redraws only the runs that reach into it. A
// run ends where a stroke ends; a closed stroke has one more run back to its
// first point.
std::vector<LineRun> CDrawEngine::MakeRuns(const std::vector<std::pair<double, double>> &at,
                                           const std::vector<bool> &starts, bool closed,
                                           double margin) {
  constexpr std::size_t kRunPoints = 16;
  std::vector<LineRun> runs;
  double length = 0;
  auto bounds = [&](std::size_t a, std::size_t b) {
    return Rect::Around(std::min(at[a].first, at[b].first), std::min(at[a].second, at[b].second),
                        std::max(at[a].first, at[b].first), std::max(at[a].second, at[b].second),
                        margin);
  };
  auto distance = [&](std::size_t a, std::size_t b) {
    return std::hypot(at[b].first - at[a].first, at[b].second - at[a].second);
  };
  for (std::size_t stroke = 0; stroke < at.size();) {
    std::size_t end = stroke + 1;
    while (end < at.size() && !starts[end]) ++end;
    for (std::size_t first = stroke; first + 1 < end || first == stroke;) {
      const std::size_t last = std::min(first + kRunPoints, end - 1);
      LineRun run{first, last, length, bounds(first, first)};
      for (std::size_t i = first + 1; i <= last; ++i) {
        run.bounds = run.bounds.Union(bounds(i - 1, i));
        length += distance(i - 1, i);
      }
      runs.push_back(run);
      if (last == first) break;
      first = last;
    }
    if (closed && end - stroke > 2) {
      runs.push_back({end - 1, stroke, length, bounds(end - 1, stroke)});
      length += distance(end - 1, stroke);
    }
    stroke = end;
  }
  return runs;
}

// Sets the runs and bounds of `line` for drawing it open or closed. Works on
// a line of its own, so that a failure leaves the engine's line as it was.
void CDrawEngine::UpdateRunsAndBounds(IrregularLine &line, bool closed) {
  std::vector<std::pair<double, double>> at;
  std::vector<bool> starts;
  for (std::size_t i = 0; i < line.points.size(); ++i) {
    at.emplace_back(Clamped(line.points[i].x * line.zoom) + 0.5,
                    Clamped(line.points[i].y * line.zoom) + 0.5);
    starts.push_back((line.flags[i] & 2) != 0);
  }
  line.runs = MakeRuns(at, starts, closed, kHandleHalf + 3);
  line.bounds = Rect{};
  for (const LineRun &run : line.runs) line.bounds = line.bounds.Union(run.bounds);
}

HRESULT CDrawEngine::ReplaceIrregularLine(IrregularLine line) {
  const Rect old = m_line.bounds;
  m_line = std::move(line);
  return RenderLayer(old.Union(m_line.bounds));
}

HRESULT CDrawEngine::UpdateIrregularLine(LinePoint *points, BYTE *flags, int count, double zoom) {
  return HResultOf([&]() -> HRESULT {
    if (count < 0 || count > kMaxPoints || !std::isfinite(zoom) || zoom <= 0 || zoom > 1 << 16) {
      return E_INVALIDARG;
    }
    if (count > 0 && (points == nullptr || flags == nullptr)) return E_POINTER;
    IrregularLine line;
    line.points.assign(points, points + count);
    line.flags.assign(flags, flags + count);
    line.zoom = zoom;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!HasLayer()) return E_UNEXPECTED;
    UpdateRunsAndBounds(line, m_lineStyle.closed);
    return ReplaceIrregularLine(std::move(line));
  });
}

HRESULT CDrawEngine::UpdateIrregularLinePoints(LinePoint *points, int count) {
  return HResultOf([&]() -> HRESULT {
    if (count < 0 || count > kMaxPoints) return E_INVALIDARG;
    if (count > 0 && points == nullptr) return E_POINTER;
    IrregularLine line;
    line.points.assign(points, points + count);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!HasLayer()) return E_UNEXPECTED;
    // Flags stay with the points that are still there; new points have none.
    line.flags.assign(m_line.flags.begin(),
                      m_line.flags.begin() + std::min(m_line.flags.size(), line.points.size()));
    line.flags.resize(line.points.size(), 0);
    line.zoom = m_line.zoom;
    UpdateRunsAndBounds(line, m_lineStyle.closed);
    return ReplaceIrregularLine(std::move(line));
  });
}

HRESULT CDrawEngine::SetIrregularLineStyle(bool dashed, const BYTE *color, bool closed) {
  return HResultOf([&]() -> HRESULT {
    if (color == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    IrregularLine line = m_line;
    UpdateRunsAndBounds(line, closed);
    m_lineStyle = {dashed, Color::FromBgra(color), closed};
    return ReplaceIrregularLine(std::move(line));
  });
}

HRESULT CDrawEngine::AddIrregularLineBGImgShift() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!HasLayer()) return E_UNEXPECTED;
  m_antPhase = (m_antPhase + 7) % 8;  // the ants move one pixel on
  return RenderLayer(m_line.bounds.Union(m_boundary.bounds));
}

HRESULT CDrawEngine::drawZigzagLine(ZigzagVertex *vertices, int count, const DWORD *color) {
  return HResultOf([&]() -> HRESULT {
    if (count < 0 || count > kMaxPoints) return E_INVALIDARG;
    if (color == nullptr || (count > 0 && vertices == nullptr)) return E_POINTER;
    ZigzagLine zigzag;
    zigzag.color = Color::FromArgb(*color);
    std::vector<std::pair<double, double>> at;
    for (int i = 0; i < count; ++i) {
      zigzag.vertices.push_back({vertices[i].x, vertices[i].y});
      at.emplace_back(Clamped(vertices[i].x) + 0.5, Clamped(vertices[i].y) + 0.5);
    }
    zigzag.runs = MakeRuns(at, std::vector<bool>(at.size(), false), false, 4);
    for (const LineRun &run : zigzag.runs) zigzag.bounds = zigzag.bounds.Union(run.bounds);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!HasLayer()) return E_UNEXPECTED;
    const Rect old = m_zigzag.bounds;
    m_zigzag = std::move(zigzag);
    return RenderLayer(old.Union(m_zigzag.bounds));
  });
}

namespace {

// Adds the path of one run: its points in order, or back to a stroke's start.
template <class At>
void RunPath(cairo_t *cr, const LineRun &run, At at) {
  double x, y;
  at(run.first, &x, &y);
  cairo_move_to(cr, x, y);
  if (run.last < run.first) {
    at(run.last, &x, &y);
    cairo_line_to(cr, x, y);
    return;
  }
  for (std::size_t i = run.first + 1; i <= run.last; ++i) {
    at(i, &x, &y);
    cairo_line_to(cr, x, y);
  }
}

// Adds the paths of the runs that reach into `damage`.
template <class At>
void DamagedRunPaths(cairo_t *cr, const std::vector<LineRun> &runs, const Rect &damage, At at) {
  for (const LineRun &run : runs) {
    if (run.bounds.Intersects(damage)) RunPath(cr, run, at);
  }
}

}  // namespace

void CDrawEngine::DrawLines(cairo_t *cr, const Rect &damage) const {
  if (!m_line.points.empty() && m_line.bounds.Intersects(damage)) {
    const double zoom = m_line.zoom;
    auto at = [&](std::size_t i, double *x, double *y) {
      *x = Clamped(m_line.points[i].x * zoom) + 0.5;
      *y = Clamped(m_line.points[i].y * zoom) + 0.5;
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 1.5);
    if (m_lineStyle.dashed) {
      // Dashes of the line colour over black, moving with the ants' phase.
      cairo_set_source_rgb(cr, 0, 0, 0);
      DamagedRunPaths(cr, m_line.runs, damage, at);
      cairo_stroke(cr);
      m_lineStyle.color.Use(cr);
      for (const LineRun &run : m_line.runs) {
        if (!run.bounds.Intersects(damage)) continue;
        cairo_set_dash(cr, &kDash, 1, run.startLength + 8 - m_antPhase);
        RunPath(cr, run, at);
        cairo_stroke(cr);
      }
      cairo_set_dash(cr, nullptr, 0, 0);
    } else {
      m_lineStyle.color.Use(cr);
      DamagedRunPaths(cr, m_line.runs, damage, at);
      cairo_stroke(cr);
    }
    for (std::size_t i = 0; i < m_line.points.size(); ++i) {
      if ((m_line.flags[i] & 1) == 0) continue;
      double x, y;
      at(i, &x, &y);
      if (!Rect::Around(x, y, x, y, kHandleHalf + 1).Intersects(damage)) continue;
      cairo_rectangle(cr, x - kHandleHalf, y - kHandleHalf, 2 * kHandleHalf, 2 * kHandleHalf);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  if (m_zigzag.vertices.size() > 1 && m_zigzag.bounds.Intersects(damage)) {
    auto at = [&](std::size_t i, double *x, double *y) {
      *x = Clamped(m_zigzag.vertices[i].x) + 0.5;
      *y = Clamped(m_zigzag.vertices[i].y) + 0.5;
    };
    // All of the dark rim first, then the colour, so runs join cleanly.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 4);
    DamagedRunPaths(cr, m_zigzag.runs, damage, at);
    cairo_stroke(cr);
    m_zigzag.color.Use(cr);
    cairo_set_line_width(cr, 2);
    DamagedRunPaths(cr, m_zigzag.runs, damage, at);
    cairo_stroke(cr);
  }
}

}  // namespace drawengine
