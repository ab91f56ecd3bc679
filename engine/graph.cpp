// The graph: a 256 x 256 canvas with a histogram, the quarter grid and the
// identity diagonal, and a tone curve, drawn again from what it retains after
// every change.
#include <cmath>
#include <new>

#include "engine/draw_engine_object.h"

namespace drawengine {
namespace {

// Each entry point here changes its own part of m_graph while holding m_lock, then calls
// RenderGraph, which takes no lock itself and repaints the canvas from the background up: bars,
// grid, then curve. Calls that take arrays check and copy them before locking, so bad input or a
// lack of memory leaves the graph as it was. SetColorComponent reaches beyond the canvas: the
// red-eye cursor takes its colour from the chosen channel, so the layer under that cursor is drawn
// again too.
constexpr int kMaxBins = 1 << 16;
constexpr int kCurvePoints = 256;
constexpr double kMaxCoordinate = 1 << 20;

}  // namespace

// Needs m_lock held. drawn is cleared first and set again only after a complete drawing, so an
// early return leaves it false.
HRESULT CDrawEngine::RenderGraph() {
  Graph &g = m_graph;
  g.drawn = false;
  // A cairo surface stays in error once it has failed, so a failed canvas is replaced rather than
  // drawn on.
  if (cairo_surface_status(g.canvas.get()) != CAIRO_STATUS_SUCCESS) {
    g.canvas.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kGraphSize, kGraphSize));
    if (cairo_surface_status(g.canvas.get()) != CAIRO_STATUS_SUCCESS) return E_OUTOFMEMORY;
  }
  cairo_t *cr = cairo_create(g.canvas.get());
  // SOURCE replaces the old pixels, alpha included; with OVER a translucent background would let
  // the previous drawing show through.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  g.background.Use(cr);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  const int bins = static_cast<int>(g.red.size());
  // A peak of 0 or less draws no bars, which also keeps the division below valid.
  if (bins > 0 && g.peak > 0) {
    // Each channel shown: its bars, in the bar colour when one channel is
    // chosen, in red, green and blue added together when all three are.
    const std::vector<int> *channels[3] = {&g.red, &g.green, &g.blue};
    const Color pure[3] = {
        {1, 0, 0, g.bars.alpha}, {0, 1, 0, g.bars.alpha}, {0, 0, 1, g.bars.alpha}};
    if (g.component == 0) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    for (int c = 0; c < 3; ++c) {
      if (g.component != 0 && g.component != c + 1) continue;
      (g.component == 0 ? pure[c] : g.bars).Use(cr);
      for (int i = 0; i < bins; ++i) {
        const double value = std::max((*channels[c])[i], 0);
        // Counts above the peak are cut off at full height: with a peak of 200, a count of 50
        // gives 64 pixels and a count of 500 gives 256.
        const double height = std::min(1.0, value / g.peak) * kGraphSize;
        if (height <= 0) continue;
        // The bins share the whole width whatever their number: 64 bins are 4 pixels wide each,
        // 512 bins half a pixel.
        const double x0 = static_cast<double>(i) * kGraphSize / bins;
        const double x1 = static_cast<double>(i + 1) * kGraphSize / bins;
        cairo_rectangle(cr, x0, kGraphSize - height, x1 - x0, height);
      }
      // One fill for the whole channel, so bars that meet inside a pixel leave no seam.
      cairo_fill(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  if (g.grid) {
    cairo_set_source_rgba(cr, 0.6, 0.6, 0.6, 0.7);
    cairo_set_line_width(cr, 1);
    for (int q = 1; q < 4; ++q) {
      // Gives 64.5, 128.5 and 192.5: the half pixel makes a line of width 1 cover exactly one row
      // or column.
      const double at = q * kGraphSize / 4 + 0.5;
      cairo_move_to(cr, at, 0);
      cairo_line_to(cr, at, kGraphSize);
      cairo_move_to(cr, 0, at);
      cairo_line_to(cr, kGraphSize, at);
    }
    cairo_move_to(cr, 0, kGraphSize);
    cairo_line_to(cr, kGraphSize, 0);
    cairo_stroke(cr);
  }
  if (!g.curvePoints.empty()) {
    for (int i = 0; i < kCurvePoints; ++i) {
      const double x = std::clamp<double>(g.curvePoints[2 * i], -kMaxCoordinate, kMaxCoordinate);
      const double y =
          std::clamp<double>(g.curvePoints[2 * i + 1], -kMaxCoordinate, kMaxCoordinate);
      i == 0 ? cairo_move_to(cr, x + 0.5, y + 0.5) : cairo_line_to(cr, x + 0.5, y + 0.5);
    }
    g.curve.Use(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  // Errors stick to the context, so one check covers all the drawing above, but it must come
  // before the context is destroyed.
  const HRESULT hr = StatusResult(cr);
  cairo_destroy(cr);
  cairo_surface_flush(g.canvas.get());
  g.drawn = SUCCEEDED(hr);
  return hr;
}

HRESULT CDrawEngine::DrawHistogramGraphRGB(int *red, int *green, int *blue, int count, int peak) {
  if (red == nullptr || green == nullptr || blue == nullptr) return E_POINTER;
  if (count < 1 || count > kMaxBins) return E_INVALIDARG;
  std::vector<int> r, g, b;
  try {
    r.assign(red, red + count);
    g.assign(green, green + count);
    b.assign(blue, blue + count);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  // The channels change together and have equal lengths; RenderGraph relies on this, as it takes
  // the bin count from red alone.
  m_graph.red = std::move(r);
  m_graph.green = std::move(g);
  m_graph.blue = std::move(b);
  m_graph.peak = peak;
  return RenderGraph();
}

// points must hold 512 ints, 256 pairs of x and y in canvas pixels; there is no count to check.
HRESULT CDrawEngine::DrawToneCurve(int *points) {
  if (points == nullptr) return E_POINTER;
  std::vector<int> copy;
  try {
    copy.assign(points, points + 2 * kCurvePoints);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  m_graph.curvePoints = std::move(copy);
  return RenderGraph();
}

HRESULT CDrawEngine::SetToneCurveColor(const BYTE *color) {
  if (color == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_lock);
  m_graph.curve = Color::FromBgra(color);
  return RenderGraph();
}

HRESULT CDrawEngine::SetHistogramColor(const BYTE *bars, const BYTE *background) {
  if (bars == nullptr || background == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_lock);
  m_graph.bars = Color::FromBgra(bars);
  m_graph.background = Color::FromBgra(background);
  return RenderGraph();
}

HRESULT CDrawEngine::DrawTmpGraph() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_graph.grid = true;
  return RenderGraph();
}

// The colours and the chosen channel are kept for the next histogram or curve.
HRESULT CDrawEngine::CleanDrawGraph() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_graph.red.clear();
  m_graph.green.clear();
  m_graph.blue.clear();
  m_graph.peak = 0;
  m_graph.grid = false;
  m_graph.curvePoints.clear();
  return RenderGraph();
}

// The channel shown by the graph, and the colour of the red-eye cursor.
HRESULT CDrawEngine::SetColorComponent(int count, int *components) {
  if (components == nullptr) return E_POINTER;
  if (count < 1 || components[0] < 0 || components[0] > 3) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_lock);
  m_graph.component = components[0];
  const HRESULT hr = RenderGraph();
  if (!m_cursor || m_cursor->kind != CursorKind::kRedEye) return hr;
  const HRESULT cursorDrawn = RenderLayer(m_cursor->bounds);
  // The cursor is redrawn even when the graph failed, but the graph's error is the one reported.
  return FAILED(hr) ? hr : cursorDrawn;
}

}  // namespace drawengine
