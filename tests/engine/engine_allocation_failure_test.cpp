// The engine under exhausted memory: each allocation of an operation made to
// fail in turn. This binary replaces the global operator new, so that the
// engine library, loaded into it, allocates through the failing one; only the
// thread that armed a failure sees it.
#include <cstdlib>
#include <new>
#include <vector>

#include "host/host_image_buffer.h"
#include "tests/engine/engine_test_support.h"

namespace {

// The allocations this thread still makes before one fails; -1 for none.
thread_local long t_allocationsBeforeFailure = -1;

// Makes the n-th allocation from now on this thread fail (0: the next one).
void FailAllocation(long n) { t_allocationsBeforeFailure = n; }

// Whether the failure armed last has happened; disarms it.
bool AllocationFailed() {
  const bool failed = t_allocationsBeforeFailure == -1;
  t_allocationsBeforeFailure = -1;
  return failed;
}

}  // namespace

void *operator new(std::size_t size) {
  if (t_allocationsBeforeFailure == 0) {
    t_allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (t_allocationsBeforeFailure > 0) --t_allocationsBeforeFailure;
  if (void *block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
// The replacement new allocates with malloc, so free is the matching release;
// the compiler cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using AllocationFailureTest = EngineTest;

// An update that fails reports no points to the caller and leaves nothing to
// draw or to announce, whichever of its allocations failed (the first of a
// new engine, which also starts the notice thread, included). An update that
// got by without the failed allocation (no notice thread) still succeeds whole.
TEST_F(AllocationFailureTest, SelectionUpdateChangesNothingUnlessItSucceeds) {
  MakeView(20, 20);
  std::vector<char> bytes(20 * 20, 0);
  for (int y = 5; y < 13; ++y) {
    for (int x = 5; x < 13; ++x) bytes[y * 20 + x] = static_cast<char>(200);
  }
  HostImageBuffer mask(20, 20, 1, bytes.data());
  const MaskROI all{0, 0, 20, 20, 0};
  constexpr DWORD kOutline = 28;  // the boundary of the 8 x 8 square
  for (long n = 0;; ++n) {
    ASSERT_LT(n, 10000) << "the update never got through";
    IDrawEngine *fresh = CreateEngine();
    ASSERT_NE(fresh, nullptr);
    DWORD count = 12345;
    FailAllocation(n);
    const HRESULT hr =
        fresh->UpdateSelectionMask(nullptr, &count, &mask, 1.0, all, all, 0, 0, 20, 20, false);
    const bool failed = AllocationFailed();
    // A second pass finds no points kept from a failed first one.
    std::vector<MaskPoint> records(kOutline, MaskPoint{0, 0, 0});
    DWORD copied = kOutline;
    if (FAILED(hr)) {
      EXPECT_EQ(hr, E_OUTOFMEMORY) << "allocation " << n;
      EXPECT_EQ(count, 0u) << "allocation " << n;
    } else {
      EXPECT_EQ(count, kOutline) << "allocation " << n;
    }
    EXPECT_EQ(fresh->UpdateSelectionMask(records.data(), &copied, &mask, 1.0, all, all, 0, 0, 20,
                                         20, false),
              S_OK);
    EXPECT_EQ(copied, kOutline) << "allocation " << n;
    fresh->Release();
    if (!failed) break;
  }
}

}  // namespace
