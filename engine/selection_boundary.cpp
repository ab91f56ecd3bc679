// The selection boundary: the boundary pixels of the selection in a mask
// image, reported through the two-pass point query and drawn as marching
// ants by the notice thread; and TransformMaskPoints.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "contracts/image_buffer.h"
#include "engine/draw_engine_object.h"

namespace drawengine {
namespace {

constexpr int kMaxCell = 64;

// A rectangle given as a MaskROI; a negative size extends to the left or up.
Rect RectOf(const MaskROI &roi) {
  std::int64_t x = roi.x, y = roi.y, w = roi.width, h = roi.height;
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  return {x, y, x + w, y + h};
}

bool FitsPoint(std::int64_t v) { return v >= SHRT_MIN && v <= SHRT_MAX; }

// Marks which of the mask bytes `row[0..count)` are selected (1) or not (0).
// `above`: a byte is selected when it is greater than `above` (-1 to 255).
template <bool kInvert>
void Classify(const BYTE *row, std::size_t count, int above, BYTE *out) {
  if (above < 0) {
    std::memset(out, kInvert ? 0 : 1, count);
    return;
  }
  const BYTE limit = static_cast<BYTE>(std::min(above, 255));
  for (std::size_t i = 0; i < count; ++i) out[i] = kInvert ? row[i] <= limit : row[i] > limit;
}

std::uint64_t Load8(const BYTE *p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

struct BoundaryScan {
  const BYTE *bytes;
  std::size_t stride;
  int width, height;
  int above;
  bool invert;
  Rect area;  // inside the image, not empty
  // Columns area.x0 - 1 .. area.x1 (one beyond each side); 8 spare bytes
  // let the scan read whole words.
  std::size_t span() const { return static_cast<std::size_t>(area.x1 - area.x0) + 2; }

  // Row y's selection over the span; outside the image nothing is selected.
  void Row(std::int64_t y, BYTE *out) const {
    std::memset(out, 0, span() + 8);
    if (y < 0 || y >= height) return;
    const std::int64_t first = std::max<std::int64_t>(area.x0 - 1, 0);
    const std::int64_t last = std::min<std::int64_t>(area.x1 + 1, width);
    const BYTE *row = bytes + stride * y + first;
    BYTE *to = out + (first - (area.x0 - 1));
    if (invert) {
      Classify<true>(row, last - first, above, to);
    } else {
      Classify<false>(row, last - first, above, to);
    }
  }
};

}  // namespace

bool CDrawEngine::MaskQuery::operator==(const MaskQuery &o) const {
  return mask == o.mask && zoom == o.zoom && std::memcmp(&region, &o.region, sizeof region) == 0 &&
         std::memcmp(&roi, &o.roi, sizeof roi) == 0 && viewX == o.viewX && viewY == o.viewY &&
         width == o.width && height == o.height && invert == o.invert;
}

// One pass over the bytes of region ∩ ROI (and the rows and columns next to
// it): each row is classified once, and a selected pixel is on the boundary
// when one of its four neighbours is not selected or lies outside the image.
HRESULT CDrawEngine::ComputeBoundary(const MaskQuery &q, std::vector<MaskPoint> *points) const {
  BYTE *bytes = nullptr;
  int rowPixels = 0, rows = 0;
  if (!q.mask->LockBuffer(&bytes, &rowPixels, &rows)) return E_FAIL;
  if (bytes == nullptr) return E_FAIL;
  struct Unlock {
    IImageBuffer *mask;
    ~Unlock() { mask->UnlockBuffer(); }
  } unlock{q.mask};
  if (rowPixels < q.width || rows < q.height) return E_INVALIDARG;

  const Rect area = RectOf(q.region).Intersect(RectOf(q.roi)).Intersect({0, 0, q.width, q.height});
  points->clear();
  if (area.Empty()) return S_OK;
  const double threshold = std::clamp(static_cast<double>(q.roi.threshold), -1.0, 2.0) * 255;
  BoundaryScan scan{bytes,
                    static_cast<std::size_t>(rowPixels),
                    q.width,
                    q.height,
                    static_cast<int>(std::max(-1.0, std::floor(threshold))),
                    q.invert,
                    area};
  const std::size_t span = scan.span();
  std::vector<BYTE> buffers;
  try {
    buffers.resize(3 * (span + 8));
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  BYTE *above = buffers.data(), *row = above + span + 8, *below = row + span + 8;
  scan.Row(area.y0 - 1, above);
  scan.Row(area.y0, row);
  const std::size_t columns = span - 2;
  try {
    for (std::int64_t y = area.y0; y < area.y1; ++y) {
      scan.Row(y + 1, below);
      const std::int64_t vy = q.viewY + static_cast<std::int64_t>(std::floor(y * q.zoom));
      for (std::size_t i = 0; i < columns; i += 8) {
        // Eight pixels at once: selected, and not all four neighbours selected.
        const std::uint64_t centre = Load8(row + i + 1);
        if (centre == 0) continue;
        const std::uint64_t inner =
            Load8(row + i) & Load8(row + i + 2) & Load8(above + i + 1) & Load8(below + i + 1);
        std::uint64_t edge = centre & ~inner;
        if (edge == 0) continue;
        for (std::size_t k = 0; k < 8 && i + k < columns; ++k, edge >>= 8) {
          if ((edge & 1) == 0) continue;
          const std::int64_t x = area.x0 + static_cast<std::int64_t>(i + k);
          const std::int64_t vx = q.viewX + static_cast<std::int64_t>(std::floor(x * q.zoom));
          if (!FitsPoint(vx) || !FitsPoint(vy)) continue;
          const int byte = bytes[scan.stride * y + x];
          // The value is the mask byte; for an inverted selection the byte
          // of the inverted mask, at least 1 so that every point counts.
          const int value = q.invert ? std::max(1, 255 - byte) : byte;
          points->push_back({static_cast<std::int16_t>(vx), static_cast<std::int16_t>(vy),
                             static_cast<std::int16_t>(value)});
        }
      }
      std::swap(above, row);
      std::swap(row, below);
    }
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CDrawEngine::UpdateSelectionMask(MaskPoint *points, DWORD *count, IImageBuffer *mask,
                                         double zoom, MaskROI region, MaskROI roi, int viewX,
                                         int viewY, int width, int height, bool invert) {
  if (count == nullptr) return E_POINTER;
  // A refused query reports no points, one that ran out of memory included.
  auto refuse = [count](HRESULT hr) { return *count = 0, hr; };
  const HRESULT result = HResultOf([&]() -> HRESULT {
    if (mask == nullptr) return refuse(E_POINTER);
    if (!std::isfinite(zoom) || zoom <= 0 || zoom > 1 << 16 || width < 1 || height < 1 ||
        std::isnan(roi.threshold)) {
      return refuse(E_INVALIDARG);
    }
    if (mask->GetBytesPerPixel() != 1) return refuse(E_INVALIDARG);
    const MaskQuery query{mask, zoom, region, roi, viewX, viewY, width, height, invert};
    auto copyOut = [&](const std::vector<MaskPoint> &found) {
      if (points == nullptr) {
        *count = static_cast<DWORD>(found.size());
        return;
      }
      const std::size_t copied = std::min<std::size_t>(*count, found.size());
      std::copy_n(found.begin(), copied, points);
      *count = static_cast<DWORD>(copied);
    };
    if (points != nullptr) {
      // The second pass of a query copies what its first pass found.
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_lastQuery && *m_lastQuery == query && m_lastPoints) {
        copyOut(*m_lastPoints);
        m_lastQuery.reset();
        m_lastPoints.reset();
        return S_OK;
      }
    }
    // Computed without the engine's lock: the mask belongs to the caller.
    auto found = std::make_shared<std::vector<MaskPoint>>();
    const HRESULT hr = ComputeBoundary(query, found.get());
    if (FAILED(hr)) return refuse(hr);
    std::unique_lock<std::mutex> lock(m_lock);
    // The new boundary replaces the old one where the update looked; where it
    // did not, the old boundary stays, unless the view moved or zoomed.
    Boundary next;
    next.zoom = zoom, next.viewX = viewX, next.viewY = viewY;
    next.cell = std::clamp(static_cast<int>(std::ceil(zoom)), 1, kMaxCell);
    const Boundary &base = m_pendingBoundary ? *m_pendingBoundary : m_boundary;
    const Rect area = RectOf(region).Intersect(RectOf(roi)).Intersect({0, 0, width, height});
    if (base.zoom == zoom && base.viewX == viewX && base.viewY == viewY && !area.Empty()) {
      const Rect looked{viewX + static_cast<std::int64_t>(std::floor(area.x0 * zoom)),
                        viewY + static_cast<std::int64_t>(std::floor(area.y0 * zoom)),
                        viewX + static_cast<std::int64_t>(std::floor((area.x1 - 1) * zoom)) + 1,
                        viewY + static_cast<std::int64_t>(std::floor((area.y1 - 1) * zoom)) + 1};
      std::vector<MaskPoint> kept;
      for (const MaskPoint &p : base.points) {
        if (p.x < looked.x0 || p.x >= looked.x1 || p.y < looked.y0 || p.y >= looked.y1) {
          kept.push_back(p);
        }
      }
      next.points.resize(kept.size() + found->size());
      std::merge(kept.begin(), kept.end(), found->begin(), found->end(), next.points.begin(),
                 [](const MaskPoint &a, const MaskPoint &b) {
                   return a.y != b.y ? a.y < b.y : a.x < b.x;
                 });
    } else {
      next.points = *found;
    }
    for (const MaskPoint &p : next.points) {
      next.bounds = next.bounds.Union({p.x, p.y, p.x + next.cell, p.y + next.cell});
    }
    // Everything that can fail has been done: from here on nothing throws, so
    // a failed update changes neither the caller's count nor the engine.
    copyOut(*found);
    m_pendingBoundary = std::move(next);
    m_lastQuery = query;
    m_lastPoints = std::move(found);
    PostMaskUpdate(lock);
    return S_OK;
  });
  return FAILED(result) ? refuse(result) : result;
}

void CDrawEngine::ApplyPendingBoundary() {
  if (!m_pendingBoundary) return;
  const Rect damage = m_boundary.bounds.Union(m_pendingBoundary->bounds);
  m_boundary = std::move(*m_pendingBoundary);
  m_pendingBoundary.reset();
  RenderLayer(damage);
}

// Writes the ants straight into the layer's pixels: black and white runs of
// four pixels along the diagonal, shifted by the dash phase.
void CDrawEngine::DrawBoundary(const Rect &damage) {
  const Boundary &b = m_boundary;
  if (b.points.empty() || !b.bounds.Intersects(damage)) return;
  unsigned char *pixels = cairo_image_surface_get_data(m_layer.get());
  const std::size_t stride = cairo_image_surface_get_stride(m_layer.get());
  auto first = std::lower_bound(b.points.begin(), b.points.end(), damage.y0 - b.cell + 1,
                                [](const MaskPoint &p, std::int64_t y) { return p.y < y; });
  for (auto it = first; it != b.points.end() && it->y < damage.y1; ++it) {
    const Rect cell = Rect{it->x, it->y, it->x + b.cell, it->y + b.cell}.Intersect(damage);
    for (std::int64_t y = cell.y0; y < cell.y1; ++y) {
      auto *out = reinterpret_cast<std::uint32_t *>(pixels + stride * y);
      for (std::int64_t x = cell.x0; x < cell.x1; ++x) {
        const bool white = (((x + y + m_antPhase) >> 2) & 1) != 0;
        out[x] = white ? 0xFFFFFFFFu : 0xFF000000u;
      }
    }
  }
}

HRESULT CDrawEngine::TransformMaskPoints(MaskPoint *points, DWORD *count, MaskPoint32 *input,
                                         int inputCount, double scale, int, int, int, int) {
  // The rectangle arguments are for the caller, which clips the squares.
  if (count == nullptr) return E_POINTER;
  if (inputCount < 0 || !std::isfinite(scale) || scale <= 0) return E_INVALIDARG;
  if (input == nullptr && inputCount > 0) return E_POINTER;
  const DWORD room = *count;
  DWORD written = 0;
  for (int i = 0; i < inputCount; ++i) {
    const double x = std::floor(input[i].x * scale), y = std::floor(input[i].y * scale);
    const double side = std::max(1.0, std::ceil(input[i].value * scale));
    // Squares that a point record cannot hold are left out.
    if (x < SHRT_MIN || x > SHRT_MAX || y < SHRT_MIN || y > SHRT_MAX || side > SHRT_MAX) continue;
    if (points != nullptr) {
      if (written == room) break;
      points[written] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                         static_cast<std::int16_t>(side)};
    }
    ++written;
  }
  *count = written;
  return S_OK;
}

}  // namespace drawengine
