// The engine object's identity and lifetime: its interfaces, its reference
// count, and the last Release, which stops the notice thread before the
// object goes.
#include "engine/draw_engine_object.h"

#include <cmath>

namespace drawengine {

std::atomic<long> g_liveObjects{0};

Rect Rect::Around(double left, double top, double right, double bottom, double margin) {
  // Clamped first: a NaN or huge coordinate must not reach the conversions.
  static constexpr double kLimit = 1e12;
  auto clamp = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kLimit, kLimit); };
  return {static_cast<std::int64_t>(std::floor(clamp(left - margin))),
          static_cast<std::int64_t>(std::floor(clamp(top - margin))),
          static_cast<std::int64_t>(std::ceil(clamp(right + margin))) + 1,
          static_cast<std::int64_t>(std::ceil(clamp(bottom + margin))) + 1};
}

CDrawEngine::CDrawEngine() {
  cairo_font_face_t *face =
      cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, kLabelSize, kLabelSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t *options = cairo_font_options_create();
  m_labelFont.reset(cairo_scaled_font_create(face, &size, &identity, options));
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
  m_graph.canvas.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kGraphSize, kGraphSize));
  RenderGraph();
  ++g_liveObjects;
}

CDrawEngine::~CDrawEngine() { --g_liveObjects; }

void CDrawEngine::LastRelease() {
  if (StopNoticeThread()) delete this;
}

}  // namespace drawengine
