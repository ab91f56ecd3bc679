// The notice thread and the engine's lifetime: notices with increasing
// numbers, none after the last Release or after the callback is replaced,
// and calls from several threads at once.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host_image_buffer.h"
#include "tests/engine/engine_test_support.h"

namespace {

using namespace std::chrono_literals;

// How long a wait for what must happen may take on a loaded machine.
constexpr auto kBound = 30s;

// Waits until done() holds; false when it still does not after kBound.
template <class Condition>
bool Eventually(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The threads of this process: a notice can only come from one of them.
std::size_t ThreadsOfProcess() {
  std::size_t threads = 0;
  if (DIR *tasks = opendir("/proc/self/task")) {
    while (const dirent *entry = readdir(tasks)) threads += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return threads;
}

// Whether the engine library holds no object: DllCanUnloadNow answers S_OK.
bool NoEngineObjectLeft() {
  void *library = dlopen(DRAW_ENGINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllCanUnloadNow"));
  const bool none = canUnloadNow != nullptr && canUnloadNow() == S_OK;
  dlclose(library);
  return none;
}

// What a mask callback saw.
struct Notices {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> values;
  std::atomic<bool> engineGone{false};
  std::atomic<int> callsAfterGone{0};

  static int Callback(void *context, int value) {
    auto *self = static_cast<Notices *>(context);
    if (self->engineGone) ++self->callsAfterGone;
    std::lock_guard<std::mutex> guard(self->lock);
    self->values.push_back(value);
    self->changed.notify_all();
    return 0;
  }
  bool WaitFor(int value) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, kBound,
                            [&] { return !values.empty() && values.back() >= value; });
  }
};

class ThreadsTest : public EngineTest {
 protected:
  ThreadsTest() : mask(64, 64, 1, nullptr) {}
  void SetUp() override {
    EngineTest::SetUp();
    std::vector<char> bytes(64 * 64, 0);
    for (int y = 10; y < 40; ++y) {
      for (int x = 10; x < 40; ++x) bytes[y * 64 + x] = static_cast<char>(255);
    }
    mask.SetPixels(bytes.data());
  }
  void Update(IDrawEngine *target) {
    const MaskROI all{0, 0, 64, 64, 0};
    DWORD count = 0;
    target->UpdateSelectionMask(nullptr, &count, &mask, 1, all, all, 0, 0, 64, 64, false);
  }
  HostImageBuffer mask;
};

TEST_F(ThreadsTest, NoticesCarryIncreasingSequenceNumbers) {
  Notices notices;
  ASSERT_EQ(engine->SetUpdateMaskCB(&Notices::Callback, &notices), S_OK);
  Update(engine);
  ASSERT_TRUE(notices.WaitFor(1));
  for (int i = 0; i < 20; ++i) Update(engine);
  ASSERT_TRUE(notices.WaitFor(21));
  std::lock_guard<std::mutex> guard(notices.lock);
  EXPECT_EQ(notices.values.front(), 1);
  for (std::size_t i = 1; i < notices.values.size(); ++i) {
    EXPECT_GT(notices.values[i], notices.values[i - 1]);
  }
}

TEST_F(ThreadsTest, NoNoticeAfterTheLastReleaseDuringABurst) {
  for (int round = 0; round < 5; ++round) {
    const std::size_t threadsBefore = ThreadsOfProcess();
    IDrawEngine *burst = CreateEngine();
    Notices notices;
    ASSERT_EQ(burst->SetUpdateMaskCB(&Notices::Callback, &notices), S_OK);
    std::atomic<bool> go{true};
    burst->AddRef();  // the updating thread's own reference
    std::thread updater([&] {
      while (go) Update(burst);
      burst->Release();
    });
    ASSERT_TRUE(notices.WaitFor(1)) << "no notice of the burst arrived";
    go = false;
    updater.join();
    EXPECT_EQ(burst->Release(), 0u);
    notices.engineGone = true;
    // The threads that were joined leave the process soon after: once they
    // have, none is left that could deliver a notice, and none came.
    ASSERT_TRUE(Eventually([&] { return ThreadsOfProcess() == threadsBefore; }))
        << "a thread of the released engine stays";
    EXPECT_EQ(notices.callsAfterGone, 0);
  }
}

TEST_F(ThreadsTest, ReplacedCallbackIsNeverCalledAfterSetUpdateMaskCBReturns) {
  // A slow callback: SetUpdateMaskCB on another thread must wait for it.
  struct Slow {
    std::atomic<bool> inside{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> calledAfterReplacement{false};
    std::atomic<bool> replaced{false};
  } slow;
  auto callback = [](void *context, int) {
    auto *s = static_cast<Slow *>(context);
    if (s->replaced) s->calledAfterReplacement = true;
    s->inside = true;
    std::this_thread::sleep_for(50ms);
    s->returned = true;
    return 0;
  };
  ASSERT_EQ(engine->SetUpdateMaskCB(callback, &slow), S_OK);
  Update(engine);
  ASSERT_TRUE(Eventually([&] { return slow.inside.load(); })) << "the first notice never came";
  ASSERT_EQ(engine->SetUpdateMaskCB(nullptr, nullptr), S_OK);
  slow.replaced = true;
  EXPECT_TRUE(slow.returned);
  Update(engine);
  // One thread delivers the notices in order: once the next callback has the
  // third update's, anything still due to the old one would have come first.
  Notices next;
  ASSERT_EQ(engine->SetUpdateMaskCB(&Notices::Callback, &next), S_OK);
  Update(engine);
  ASSERT_TRUE(next.WaitFor(3)) << "the third update's notice never came";
  EXPECT_FALSE(slow.calledAfterReplacement);
}

// From inside a notice, on the notice thread, the callback may unregister
// itself and even release the engine's last reference.
TEST_F(ThreadsTest, CallbackMayUnregisterAndReleaseFromTheNoticeThread) {
  struct Context {
    IDrawEngine *engine;
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
  } context{CreateEngine()};
  auto callback = [](void *raw, int) {
    auto *c = static_cast<Context *>(raw);
    ++c->calls;
    c->engine->SetUpdateMaskCB(nullptr, nullptr);  // must not wait for itself
    c->engine->Release();                          // the last reference
    c->done = true;
    return 0;
  };
  engine->Release();  // the fixture's: the library's objects are then the context's alone
  engine = nullptr;
  ASSERT_EQ(context.engine->SetUpdateMaskCB(callback, &context), S_OK);
  Update(context.engine);
  ASSERT_TRUE(Eventually([&] { return context.done.load(); })) << "the notice never came";
  // Once the object is deleted, by its notice thread after the callback,
  // nothing is left to call it again.
  ASSERT_TRUE(Eventually(NoEngineObjectLeft)) << "the engine released in its notice stays";
  EXPECT_EQ(context.calls, 1);
}

// A callback that releases its engine's last reference and then forks: in
// the child the object lives on under the callback, and goes once it returns.
TEST_F(ThreadsTest, ForkInsideTheNoticeThatReleasedTheEngine) {
  struct Context {
    IDrawEngine *engine;
    std::atomic<pid_t> child{0};
  } context{CreateEngine()};
  auto callback = [](void *raw, int) {
    auto *c = static_cast<Context *>(raw);
    c->engine->SetUpdateMaskCB(nullptr, nullptr);
    c->engine->Release();  // the last reference
    const pid_t pid = fork();
    if (pid != 0) {
      c->child = pid;
      return 0;
    }
    if (NoEngineObjectLeft()) _exit(1);  // deleted under its own callback
    // This thread ends once the callback returns; another one reports.
    std::thread([] { _exit(Eventually(NoEngineObjectLeft) ? 0 : 2); }).detach();
    return 0;
  };
  engine->Release();  // the fixture's: the library's objects are then the context's alone
  engine = nullptr;
  ASSERT_EQ(context.engine->SetUpdateMaskCB(callback, &context), S_OK);
  Update(context.engine);
  ASSERT_TRUE(Eventually([&] { return context.child.load() != 0; })) << "the notice never came";
  int status = 0;
  ASSERT_EQ(waitpid(context.child, &status, 0), context.child);
  EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: deleted under the callback; 2: never deleted";
  EXPECT_TRUE(Eventually(NoEngineObjectLeft));
}

TEST_F(ThreadsTest, SeveralThreadsDrawingAtOnceLeaveTheEngineConsistent) {
  MakeView(200, 200);
  Notices notices;
  ASSERT_EQ(engine->SetUpdateMaskCB(&Notices::Callback, &notices), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(engine->DrawBrushCursor(10 + i % 180, 10 + t * 40, 8, 2, 2, 0xFFFF0000, t % 2, 1,
                                          L"brush"),
                  S_OK);
        EXPECT_EQ(engine->DrawArrow(i % 200, t * 50, i * 7, 0xFF00FF00), S_OK);
        if (i % 20 == 0) {
          EXPECT_EQ(engine->HideAllPoints(), S_OK);
        }
        if (i % 10 == 0) Update(engine);
        int bins[4] = {i, 1, 2, 3};
        EXPECT_EQ(engine->DrawHistogramGraphRGB(bins, bins, bins, 4, 1 + i), S_OK);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  // The last state is the one rendered: hide everything and the view is the
  // photo again wherever the boundary (the square at 10..40) is not.
  ASSERT_EQ(engine->HideAllPoints(), S_OK);
  ASSERT_EQ(engine->SetUpdateMaskCB(nullptr, nullptr), S_OK);
  Picture view = Saved("view");
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (x >= 9 && x <= 40 && y >= 9 && y <= 40) continue;
      ASSERT_EQ(view.at(x, y), kPhoto) << x << "," << y;
    }
  }
}

}  // namespace
