// Benchmark of the draw engine, through its COM interface:
// - a brush-cursor move (one DrawBrushCursor, which renders again the part of
//   the layer it changes) on a 1920 x 1080 view, against a full redraw of the
//   same layer (one step of the marching ants of a selection that spans the
//   view renders every pixel of the layer again);
// - one more arrow or spot-removal ellipse: the 2000th of a pile at one
//   place against the first;
// - a selection-mask update (the two passes of the point query) on a
//   4096 x 4096 mask, against the floor: one plain pass over its bytes.
// Prints the median and minimum of each and the ratios; goals: a move at most
// a tenth of a full redraw, the 2000th shape within twice the first, a mask
// update within twice the floor.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "contracts/draw_engine.h"
#include "host/host_image_buffer.h"
#include "platform/com/objbase.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double median;
  double minimum;
};

// Runs `step` `perRound` times a round and returns the seconds of one step.
Timing Measure(const std::function<void(int)> &step, int perRound, int rounds) {
  std::vector<double> seconds;
  int i = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (int k = 0; k < perRound; ++k) step(i++);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count() / perRound);
  }
  std::sort(seconds.begin(), seconds.end());
  return {seconds[seconds.size() / 2], seconds.front()};
}

void Row(const char *label, const Timing &t) {
  std::printf("  %-46s %10.1f us %10.1f us\n", label, t.median * 1e6, t.minimum * 1e6);
}

IDrawEngine *CreateEngine(const char *library) {
  void *handle = dlopen(library, RTLD_NOW);
  if (handle == nullptr) return nullptr;
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
  IClassFactory *factory = nullptr;
  if (getClassObject == nullptr || FAILED(getClassObject(CLSID_DrawEngine, IID_IClassFactory,
                                                         reinterpret_cast<void **>(&factory)))) {
    return nullptr;
  }
  IDrawEngine *engine = nullptr;
  factory->CreateInstance(nullptr, IID_IDrawEngine, reinterpret_cast<void **>(&engine));
  factory->Release();
  return engine;
}

// Waits for the notice of a mask update.
struct NoticeWait {
  std::mutex lock;
  std::condition_variable seen;
  int last = 0;
  static int Callback(void *context, int value) {
    auto *self = static_cast<NoticeWait *>(context);
    std::lock_guard<std::mutex> guard(self->lock);
    self->last = value;
    self->seen.notify_all();
    return 0;
  }
  void For(int value) {
    std::unique_lock<std::mutex> guard(lock);
    seen.wait(guard, [&] { return last >= value; });
  }
};

// An elliptic selection: 255 inside, 0 outside.
std::vector<char> EllipseMask(int width, int height, double margin) {
  std::vector<char> bytes(static_cast<std::size_t>(width) * height);
  const double cx = width / 2.0, cy = height / 2.0;
  const double rx = cx - margin, ry = cy - margin;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      bytes[static_cast<std::size_t>(y) * width + x] = dx * dx + dy * dy <= 1 ? char(255) : 0;
    }
  }
  return bytes;
}

void CursorMove(IDrawEngine *engine, int rounds) {
  constexpr int kWidth = 1920, kHeight = 1080;
  std::vector<char> photo(static_cast<std::size_t>(kWidth) * kHeight * 4, char(0x80));
  engine->InitBuffer(photo.data(), static_cast<int>(photo.size()), kWidth, kHeight, nullptr);
  engine->AllocateBuffer();
  // What a working view shows: a selection spanning it, lines and shapes.
  HostImageBuffer mask(kWidth, kHeight, 1, EllipseMask(kWidth, kHeight, 8).data());
  NoticeWait notices;
  engine->SetUpdateMaskCB(&NoticeWait::Callback, &notices);
  const MaskROI all{0, 0, kWidth, kHeight, 0.5f};
  DWORD count = 0;
  engine->UpdateSelectionMask(nullptr, &count, &mask, 1, all, all, 0, 0, kWidth, kHeight, false);
  notices.For(1);
  engine->SetUpdateMaskCB(nullptr, nullptr);
  std::vector<LinePoint> line;
  std::vector<BYTE> flags;
  for (int i = 0; i < 400; ++i) {
    line.push_back({200 + i * 3, 540 + static_cast<int>(200 * std::sin(i / 30.0))});
    flags.push_back(i % 50 == 0 ? 1 : 0);
  }
  engine->UpdateIrregularLine(line.data(), flags.data(), static_cast<int>(line.size()), 1.0);
  std::vector<ZigzagVertex> zigzag;
  for (int i = 0; i < 40; ++i) zigzag.push_back({0, 100 + i * 40, 900 + (i % 2) * 40, 0, 0, 0});
  const DWORD zigzagColor = 0xFF927B1D;
  engine->drawZigzagLine(zigzag.data(), static_cast<int>(zigzag.size()), &zigzagColor);
  engine->DrawEllipse(600, 200, 500, 300, 2, 2);
  for (int i = 0; i < 5; ++i) {
    engine->DrawArrow(300 + i * 250, 150, i * 45, 0xFFFFD000);
    engine->DrawSpotRemovalEllipse(400 + i * 250, 800, 40, 25, 0x80FF4040, 2, true, true);
  }

  const Timing move = Measure(
      [&](int i) {
        engine->DrawBrushCursor(300 + (i * 7) % 1300, 300 + (i * 3) % 500, 40, 20, 2, 0xFFFFFFFF, 0,
                                1, L"Brush 80");
      },
      200, rounds);
  const Timing full = Measure([&](int) { engine->AddIrregularLineBGImgShift(); }, 5, rounds);
  std::printf("Brush-cursor move on a %d x %d view (median, minimum)\n", kWidth, kHeight);
  Row("DrawBrushCursor (renders what it changed)", move);
  Row("full layer redraw (one marching-ants step)", full);
  std::printf("  move / full redraw: %.3f (goal: at most 0.1)\n\n", move.median / full.median);
  engine->ReleaseBuffer();
}

// The cost of one more kept shape: the first and the 2000th of a pile drawn
// at one place (each overlaps every one kept before it), a fresh layer each
// round.
void KeptShapes(IDrawEngine *engine, int rounds) {
  constexpr int kWidth = 1920, kHeight = 1080, kKept = 2000;
  std::vector<char> photo(static_cast<std::size_t>(kWidth) * kHeight * 4, char(0x80));
  engine->InitBuffer(photo.data(), static_cast<int>(photo.size()), kWidth, kHeight, nullptr);
  struct Kind {
    const char *label;
    std::function<void(int)> draw;  // the i-th shape of the pile
  } const kinds[] = {
      {"DrawArrow", [&](int i) { engine->DrawArrow(960, 540, i % 360, 0xFFFFD000); }},
      {"DrawSpotRemovalEllipse",
       [&](int i) {
         engine->DrawSpotRemovalEllipse(960, 540, 40 + i % 7, 25, 0x80FF4040, 2, true, true);
       }},
  };
  std::printf("One more kept shape on a %d x %d view, all at one place (median, minimum)\n", kWidth,
              kHeight);
  for (const Kind &kind : kinds) {
    std::vector<double> first, second, last;
    auto timed = [&](int i, std::vector<double> &into) {
      const auto start = Clock::now();
      kind.draw(i);
      into.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    for (int r = 0; r < rounds; ++r) {
      engine->AllocateBuffer();  // a clear layer: nothing kept
      timed(0, first);
      timed(1, second);
      for (int i = 2; i < kKept - 1; ++i) kind.draw(i);
      timed(kKept - 1, last);
    }
    auto summary = [](std::vector<double> &seconds) {
      std::sort(seconds.begin(), seconds.end());
      return Timing{seconds[seconds.size() / 2], seconds.front()};
    };
    const Timing one = summary(first), two = summary(second), many = summary(last);
    const std::string label = kind.label;
    Row((label + ", the first").c_str(), one);
    Row((label + ", the second").c_str(), two);
    Row((label + ", the " + std::to_string(kKept) + "th").c_str(), many);
    // The first also makes the image its kind is kept in.
    std::printf("  %dth / first: %.2f (goal: at most 2); %dth / second: %.2f\n", kKept,
                many.median / one.median, kKept, many.median / two.median);
  }
  std::printf("\n");
  engine->ReleaseBuffer();
}

// The floor: one plain pass that reads every byte of the mask once.
__attribute__((noinline)) std::size_t CountAbove(const BYTE *bytes, std::size_t size, BYTE limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += bytes[i] > limit;
  return count;
}

void MaskUpdate(IDrawEngine *engine, int rounds) {
  constexpr int kSide = 4096;
  std::vector<char> bytes = EllipseMask(kSide, kSide, 600);
  // Some noise near the edge, as a soft brush leaves it.
  for (int i = 0; i < 20000; ++i) {
    bytes[(static_cast<std::size_t>(i) * 2654435761u) % bytes.size()] ^= char(0x80);
  }
  HostImageBuffer mask(kSide, kSide, 1, bytes.data());
  const MaskROI all{0, 0, kSide, kSide, 0.5f};
  std::vector<MaskPoint> points;
  volatile std::size_t sink = 0;
  const Timing update = Measure(
      [&](int) {
        DWORD count = 0;
        engine->UpdateSelectionMask(nullptr, &count, &mask, 1, all, all, 0, 0, kSide, kSide, false);
        points.assign(count, MaskPoint{0, 0, 0});
        engine->UpdateSelectionMask(points.data(), &count, &mask, 1, all, all, 0, 0, kSide, kSide,
                                    false);
        sink = sink + count;
      },
      3, rounds);
  const Timing floor = Measure(
      [&](int) { sink = sink + CountAbove(mask.Pixels().data(), mask.Pixels().size(), 127); }, 3,
      rounds);
  std::printf("Selection-mask update on a %d x %d mask (%zu boundary points)\n", kSide, kSide,
              points.size());
  Row("UpdateSelectionMask, both passes", update);
  Row("floor: one plain pass over the bytes", floor);
  std::printf("  update / floor: %.2f (goal: at most 2)\n", update.median / floor.median);
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  IDrawEngine *engine = CreateEngine(DRAW_ENGINE_LIBRARY);
  if (engine == nullptr) {
    std::fprintf(stderr, "engine_bench: cannot create the engine of %s\n", DRAW_ENGINE_LIBRARY);
    return 1;
  }
  CursorMove(engine, rounds);
  KeptShapes(engine, rounds);
  MaskUpdate(engine, rounds);
  engine->Release();
  return 0;
}
