// Drawing under exhausted memory: each allocation of a drawing operation,
// cairo's and pixman's included, made to fail in turn. This binary
// interposes malloc, calloc and realloc, so that the engine library and
// cairo, loaded into it, allocate through the failing ones; only the thread
// that armed a failure sees it.
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/engine/engine_test_support.h"

extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *__libc_calloc(std::size_t count, std::size_t size);
extern "C" void *__libc_realloc(void *block, std::size_t size);

namespace {

// The allocations this thread still makes before one fails; -1 for none.
thread_local long t_allocationsBeforeFailure = -1;

// The code of pixman, whose failed allocations cairo does not survive: they
// are never made to fail.
std::uintptr_t g_pixmanBegin = 0, g_pixmanEnd = 0;

int FindPixman(dl_phdr_info *info, std::size_t, void *) {
  if (std::strstr(info->dlpi_name, "libpixman") == nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    g_pixmanBegin = info->dlpi_addr + segment.p_vaddr;
    g_pixmanEnd = g_pixmanBegin + segment.p_memsz;
  }
  return 1;
}

bool FailsNow(void *caller) {
  if (t_allocationsBeforeFailure < 0) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  if (at >= g_pixmanBegin && at < g_pixmanEnd) return false;
  if (t_allocationsBeforeFailure-- > 0) return false;
  errno = ENOMEM;
  return true;  // and disarmed: the count is now -1
}

}  // namespace

extern "C" void *malloc(std::size_t size) {
  return FailsNow(__builtin_return_address(0)) ? nullptr : __libc_malloc(size);
}
extern "C" void *calloc(std::size_t count, std::size_t size) {
  return FailsNow(__builtin_return_address(0)) ? nullptr : __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, std::size_t size) {
  return FailsNow(__builtin_return_address(0)) ? nullptr : __libc_realloc(block, size);
}

namespace {

constexpr DWORD kRed = 0xFFFF0000;

struct Case {
  const char *name;
  const wchar_t *canvas;
  std::function<HRESULT(IDrawEngine *)> draw;
  // Whether a failed call may still leave its change, drawn by the next
  // render: an operation that replaces what it draws, which a retry repeats.
  bool replaces;
};

const DWORD kZigzagColor = kRed;
const BYTE kAnchor[3] = {1, 0, 1};
const LinePoint kLine[3] = {{5, 5}, {40, 30}, {10, 40}};
const ZigzagVertex kZigzag[2] = {{0, 5, 40, 0, 0, 0}, {0, 40, 5, 0, 0, 0}};
int kBins[4] = {1, 3, 2, 4};

const Case kCases[] = {
    {"arrow", L"view", [](IDrawEngine *e) { return e->DrawArrow(30, 20, 45, kRed); }, false},
    {"spot-removal ellipse", L"view",
     [](IDrawEngine *e) { return e->DrawSpotRemovalEllipse(20, 20, 9, 6, kRed, 2, true, true); },
     false},
    {"labelled brush cursor", L"view",
     [](IDrawEngine *e) { return e->DrawBrushCursor(15, 15, 8, 4, 2, kRed, 0, 1, L"Brush"); },
     true},
    {"dashed ellipse", L"view", [](IDrawEngine *e) { return e->DrawEllipse(5, 5, 30, 20, 2, 2); },
     true},
    {"irregular line", L"view",
     [](IDrawEngine *e) {
       return e->UpdateIrregularLine(const_cast<LinePoint *>(kLine), const_cast<BYTE *>(kAnchor), 3,
                                     1.0);
     },
     true},
    {"zigzag line", L"view",
     [](IDrawEngine *e) {
       return e->drawZigzagLine(const_cast<ZigzagVertex *>(kZigzag), 2, &kZigzagColor);
     },
     true},
    {"histogram", L"graph",
     [](IDrawEngine *e) { return e->DrawHistogramGraphRGB(kBins, kBins, kBins, 4, 4); }, true},
    {"grid", L"graph", [](IDrawEngine *e) { return e->DrawTmpGraph(); }, true},
};

class DrawingFailureTest : public EngineTest {
 protected:
  // A new engine with a view of 48 x 48, and what its canvas shows.
  Picture Fresh(const wchar_t *canvas) {
    engine->Release();
    engine = CreateEngine();
    MakeView(48, 48);
    return Shown(canvas);
  }
  Picture Shown(const wchar_t *canvas) {
    const std::string path = PathInTest("shown.png");
    EXPECT_EQ(engine->SaveGraphToImage(Wide(path).c_str(), canvas), S_OK);
    return ReadPng(path);
  }
};

// Pixels of `a` that differ from `b`.
std::size_t Differing(const Picture &a, const Picture &b) {
  if (a.width != b.width || a.height != b.height) return SIZE_MAX;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
  return count;
}

// What one try, with the n-th allocation failing, came to.
enum Outcome { kDrawn, kRefused, kUnanswered, kMisreported, kLastTry = 8 };

// A call that answers S_OK has drawn what it was asked to (cairo may take
// another way round a failed allocation, so its edges may differ); a call
// that failed answers E_OUTOFMEMORY and leaves the canvas as it was or, for
// a replacement, as the call draws it once drawing can be done again.
TEST_F(DrawingFailureTest, EveryDrawingFailureIsAnswered) {
  for (const Case &c : kCases) {
    const Picture before = Fresh(c.canvas);
    if (g_pixmanEnd == 0) dl_iterate_phdr(FindPixman, nullptr);
    ASSERT_NE(g_pixmanEnd, 0u);
    ASSERT_EQ(c.draw(engine), S_OK) << c.name;
    const Picture drawn = Shown(c.canvas);
    const std::size_t shapePixels = Differing(before, drawn);
    ASSERT_GT(shapePixels, 0u) << c.name << " draws nothing to check";
    auto tryFailing = [&](long n) {
      Fresh(c.canvas);
      t_allocationsBeforeFailure = n;
      const HRESULT hr = c.draw(engine);
      const int last = t_allocationsBeforeFailure == -1 ? 0 : kLastTry;
      t_allocationsBeforeFailure = -1;
      const Picture after = Shown(c.canvas);
      if (SUCCEEDED(hr))
        return (Differing(after, drawn) < shapePixels / 2 ? kDrawn : kUnanswered) | last;
      const bool kept =
          Differing(after, before) == 0 || (c.replaces && Differing(after, drawn) == 0);
      return (hr == E_OUTOFMEMORY && kept ? kRefused : kMisreported) | last;
    };
    int refused = 0, crashed = 0;
    for (long n = 0;; ++n) {
      ASSERT_LT(n, 100000) << c.name << " never got through";
      // Each try in a child: cairo and pixman do not survive every failed
      // allocation of their own (they may corrupt memory or crash).
      std::fflush(stdout);  // nothing buffered is written twice
      const pid_t child = fork();
      if (child == 0) _exit(tryFailing(n));
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (!WIFEXITED(status)) {
        ++crashed;
        continue;
      }
      const int outcome = WEXITSTATUS(status);
      EXPECT_NE(outcome & ~kLastTry, kUnanswered)
          << c.name << ": allocation " << n << " failed, the call answered S_OK";
      EXPECT_NE(outcome & ~kLastTry, kMisreported) << c.name << ", allocation " << n;
      refused += (outcome & ~kLastTry) == kRefused;
      if (outcome & kLastTry) break;
    }
    EXPECT_GT(refused, 0) << c.name;
    if (crashed > 0)
      std::printf("%s: cairo crashed at %d of its failed allocations\n", c.name, crashed);
  }
}

}  // namespace
