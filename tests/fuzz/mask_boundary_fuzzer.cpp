// Fuzz target of the draw engine's selection boundary: a random one-byte
// mask (its size, the row length and row count its buffer claims, whether its
// lock succeeds), region, ROI with its threshold, zoom, view position and
// invert flag go through the two-pass UpdateSelectionMask of one engine
// whose view has a layer, so that the notice thread also draws each boundary
// as marching ants.
//
// Checked for each input: both passes agree (the second copies as many
// points as the first counted), the points are exactly the boundary pixels
// of the selection inside region and ROI, computed here pixel by pixel
// (selected pixels with an unselected or outside 4-neighbour, in view
// coordinates, row by row, those a point record cannot hold left out), every
// lock is unlocked, the notice of the update arrives, and, under the
// sanitizers, no memory fault anywhere on the way.
//
// Input: a header of 24 bytes, then the mask bytes (repeated to fill the
// mask). Short inputs are padded with zeros.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "contracts/image_buffer.h"
#include "engine/draw_engine_object.h"

namespace {

void Check(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "mask boundary: %s\n", what);
  std::abort();
}

// The fuzzer's own one-byte mask image.
class FuzzMask final : public IImageBuffer {
 public:
  FuzzMask(std::vector<BYTE> bytes, int rowPixels, int rows, bool lockFails)
      : m_bytes(std::move(bytes)), m_rowPixels(rowPixels), m_rows(rows), m_lockFails(lockFails) {}
  int GetWidth() override { return m_rowPixels; }
  int GetHeight() override { return m_rows; }
  bool LockBuffer(BYTE **buffer, int *width, int *height) override {
    if (m_lockFails) return false;
    ++m_locked;
    *buffer = m_bytes.data();
    *width = m_rowPixels;
    *height = m_rows;
    return true;
  }
  void UnlockBuffer() override {
    Check(m_locked > 0, "UnlockBuffer without a lock");
    --m_locked;
  }
  int GetBufferSize() override { return static_cast<int>(m_bytes.size()); }
  int GetBytesPerRow() override { return m_rowPixels; }
  int GetBytesPerPixel() override { return 1; }
  int Locked() const { return m_locked; }

 private:
  std::vector<BYTE> m_bytes;  // m_rowPixels x m_rows
  int m_rowPixels, m_rows;
  bool m_lockFails;
  int m_locked = 0;
};

// Reads the header's fields; past the end of the input, zeros.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() {
    const size_t at = m_at++;
    return at < m_size ? m_data[at] : 0;
  }
  int Signed8() { return static_cast<int8_t>(Byte()); }
  int Signed16() { return static_cast<int16_t>(Byte() | Byte() << 8); }
  size_t at() const { return m_at; }

 private:
  const uint8_t *m_data;
  size_t m_size;
  size_t m_at = 0;
};

// The notices of the one engine.
struct Notices {
  std::mutex lock;
  std::condition_variable arrived;
  int last = 0;
  static int Callback(void *context, int value) {
    auto *self = static_cast<Notices *>(context);
    std::lock_guard<std::mutex> guard(self->lock);
    self->last = value;
    self->arrived.notify_all();
    return 0;
  }
};

constexpr int kView = 160;  // the view's side: boundaries reach beyond it, and before it

struct Engine {
  IDrawEngine *engine = new drawengine::CDrawEngine();  // lives as long as the process
  Notices notices;
  int updates = 0;  // successful first passes: each one posts a notice
  Engine() {
    std::vector<char> photo(kView * kView * 4, 0x40);
    Check(engine->InitBuffer(photo.data(), static_cast<int>(photo.size()), kView, kView, nullptr) ==
              S_OK,
          "InitBuffer");
    Check(engine->AllocateBuffer() == S_OK, "AllocateBuffer");
    Check(engine->SetUpdateMaskCB(&Notices::Callback, &notices) == S_OK, "SetUpdateMaskCB");
  }
};

Engine &TheEngine() {
  static Engine *engine = new Engine();
  return *engine;
}

// A rectangle given as a MaskROI: a negative size extends to the left or up.
bool Inside(const MaskROI &r, int64_t x, int64_t y) {
  int64_t x0 = r.x, y0 = r.y, w = r.width, h = r.height;
  if (w < 0) x0 += w, w = -w;
  if (h < 0) y0 += h, h = -h;
  return x0 <= x && x < x0 + w && y0 <= y && y < y0 + h;
}

struct Query {
  int width, height;  // the image, as the caller gives it
  MaskROI region, roi;
  double zoom;
  int viewX, viewY;
  bool invert;
};

// The boundary points, pixel by pixel.
std::vector<MaskPoint> Expected(const Query &q, const std::vector<BYTE> &bytes, int rowPixels) {
  auto byte = [&](int64_t x, int64_t y) { return bytes[static_cast<size_t>(y * rowPixels + x)]; };
  const double limit = static_cast<double>(q.roi.threshold) * 255;
  auto selected = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= q.width || y >= q.height) return false;
    return (byte(x, y) > limit) != q.invert;
  };
  std::vector<MaskPoint> points;
  for (int64_t y = 0; y < q.height; ++y) {
    for (int64_t x = 0; x < q.width; ++x) {
      if (!Inside(q.region, x, y) || !Inside(q.roi, x, y) || !selected(x, y)) continue;
      if (selected(x - 1, y) && selected(x + 1, y) && selected(x, y - 1) && selected(x, y + 1))
        continue;
      const int64_t vx = q.viewX + static_cast<int64_t>(std::floor(x * q.zoom));
      const int64_t vy = q.viewY + static_cast<int64_t>(std::floor(y * q.zoom));
      if (vx < SHRT_MIN || vx > SHRT_MAX || vy < SHRT_MIN || vy > SHRT_MAX) continue;
      const int value = q.invert ? std::max(1, 255 - byte(x, y)) : byte(x, y);
      points.push_back(
          {static_cast<int16_t>(vx), static_cast<int16_t>(vy), static_cast<int16_t>(value)});
    }
  }
  return points;
}

bool Same(const MaskPoint &a, const MaskPoint &b) {
  return a.x == b.x && a.y == b.y && a.value == b.value;
}

// The zooms tried: small, fractional, whole, large enough to leave the
// range of a point record; and those the engine refuses.
double ZoomOf(uint8_t choice) {
  static const double kZooms[] = {1,  0.5, 2,   3,     0.25, 1.5,  0.3,     7.9,
                                  64, 100, 900, 65536, 0,    -1.0, 70000.0, 1e-9};
  if (choice < 16) return kZooms[choice];
  if (choice == 16) return std::numeric_limits<double>::quiet_NaN();
  if (choice == 17) return std::numeric_limits<double>::infinity();
  return choice / 32.0;
}

float ThresholdOf(uint8_t choice, uint8_t detail) {
  switch (choice % 8) {
    case 0:
      return -0.5f;
    case 1:
      return 1.5f;
    case 2:
      return std::numeric_limits<float>::quiet_NaN();
    case 3:
      return 1.0f;
    default:
      return detail / 255.0f;
  }
}

}  // namespace

// The engine's label font comes from fontconfig, which keeps its
// configuration and patterns for the process and loses them at exit (the
// sanitizer build's suppressions name it too); fontconfig calls no code of
// ours, so nothing of ours hides under it.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in(data, size);
  const int width = 1 + in.Byte() % 48, height = 1 + in.Byte() % 48;
  const uint8_t shape = in.Byte();
  // The buffer's rows: as long as the image's or longer, sometimes shorter
  // (refused); as many or more, sometimes fewer (refused).
  const int rowPixels = std::max(1, width + (shape & 3) - ((shape & 4) ? 2 : 0));
  const int rows = std::max(1, height + ((shape >> 3) & 3) - ((shape & 32) ? 2 : 0));
  const bool lockFails = (shape & 0xC0) == 0xC0;
  Query q;
  q.width = width;
  q.height = height;
  q.region = {in.Signed8(), in.Signed8(), in.Signed8(), in.Signed8(), 0};
  q.roi = {in.Signed8(), in.Signed8(), in.Signed8(), in.Signed8(), 0};
  const uint8_t thresholdChoice = in.Byte();
  q.roi.threshold = ThresholdOf(thresholdChoice, in.Byte());
  q.zoom = ZoomOf(in.Byte());
  q.viewX = in.Signed16();
  q.viewY = in.Signed16();
  q.invert = in.Byte() & 1;
  const uint8_t caller = in.Byte();  // the size the caller gives: the image's, or not
  if (caller == 1) q.width = 0;
  if (caller == 2) q.height = -3;
  in.Byte();  // spare header bytes, for later fields
  in.Byte();
  while (in.at() < 24) in.Byte();

  std::vector<BYTE> bytes(static_cast<size_t>(rowPixels) * rows, 0);
  const size_t tail = size > 24 ? size - 24 : 0;
  for (size_t i = 0; i < bytes.size() && tail > 0; ++i) bytes[i] = data[24 + i % tail];
  FuzzMask mask(bytes, rowPixels, rows, lockFails);

  Engine &e = TheEngine();
  DWORD count = 0;
  const HRESULT first =
      e.engine->UpdateSelectionMask(nullptr, &count, &mask, q.zoom, q.region, q.roi, q.viewX,
                                    q.viewY, q.width, q.height, q.invert);
  Check(mask.Locked() == 0, "a lock left after the first pass");
  const bool usable = !lockFails && rowPixels >= q.width && rows >= q.height && q.width >= 1 &&
                      q.height >= 1 && std::isfinite(q.zoom) && q.zoom > 0 && q.zoom <= 65536 &&
                      !std::isnan(q.roi.threshold);
  if (!usable) {
    Check(FAILED(first) && count == 0, "a query it cannot read was answered");
    return 0;
  }
  Check(first == S_OK, "a readable query failed");
  ++e.updates;
  const std::vector<MaskPoint> expected = Expected(q, bytes, rowPixels);
  Check(count == expected.size(), "the first pass counted other points");
  // The second pass, into an array with a spare record that must stay as it is.
  std::vector<MaskPoint> points(count + 1, MaskPoint{0, 0, 0});
  points[count] = {-7, -7, -7};
  DWORD copied = count;
  if (count > 0) {
    Check(e.engine->UpdateSelectionMask(points.data(), &copied, &mask, q.zoom, q.region, q.roi,
                                        q.viewX, q.viewY, q.width, q.height, q.invert) == S_OK,
          "the second pass failed");
    Check(mask.Locked() == 0, "a lock left after the second pass");
  }
  Check(copied == count, "the passes disagree");
  for (DWORD i = 0; i < count; ++i)
    Check(Same(points[i], expected[i]), "a point is not the boundary's");
  Check(Same(points[count], MaskPoint{-7, -7, -7}), "the second pass wrote past its count");
  // The notice thread draws the boundary, then calls back with the update's number.
  std::unique_lock<std::mutex> wait(e.notices.lock);
  Check(e.notices.arrived.wait_for(wait, std::chrono::seconds(20),
                                   [&] { return e.notices.last >= e.updates; }),
        "the notice of the update did not come");
  return 0;
}
