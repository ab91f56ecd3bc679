// The recording engine that the Scrivant tests rely on: its point query and
// its mask callback, which must not outlive the engine object.
#include "tests/fixtures/recording_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/com/objbase.h"

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv);

namespace {

// Asks the class factory directly, so these tests need no registration. The caller owns the
// returned reference and must Release it.
IDrawEngine *NewEngine() {
  void *factory = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_DrawEngine, IID_IClassFactory, &factory), S_OK);
  void *engine = nullptr;
  EXPECT_EQ(
      static_cast<IClassFactory *>(factory)->CreateInstance(nullptr, IID_IDrawEngine, &engine),
      S_OK);
  return static_cast<IDrawEngine *>(engine);
}

// The count goes in as the room in the array and comes out as the number of points written, or as
// the total when the array is null. With three canned points, room 2 gives 2 and room 5 gives 3.
TEST(RecordingEngine, TwoPassQueryReportsTheCannedPoints) {
  recording::SetPoints("TransformMaskPoints", {{3, 4, 1}, {5, 6, 0}, {7, 8, -2}});
  IDrawEngine *engine = NewEngine();
  struct Case {
    const char *name;
    bool withArray;
    DWORD room;
    DWORD countAfter;
  };
  const Case cases[] = {{"first pass", false, 0, 3},
                        {"room for all", true, 3, 3},
                        {"room for fewer", true, 2, 2},
                        {"more room than points", true, 5, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed afresh for each case, which the check for overruns relies on. Five slots cover the
    // largest room.
    MaskPoint points[5] = {};
    DWORD count = c.room;
    engine->TransformMaskPoints(c.withArray ? points : nullptr, &count, nullptr, 0, 1.0, 0, 0, 0,
                                0);
    EXPECT_EQ(count, c.countAfter);
    if (c.withArray) {
      EXPECT_EQ(points[1].x, 5);
      // The first slot after the reported points must still be zero. With room 2 that is
      // points[2], where a stray third point would leave -2.
      EXPECT_EQ(points[c.countAfter].value, 0) << "wrote past the reported count";
    }
  }
  const std::vector<recording::Call> calls = recording::TakeCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].arguments[0], recording::Value{std::monostate{}});
  // The third call had room for two points of three fields each, hence six numbers. They are zeros
  // because the array is recorded as it was before the engine filled it.
  EXPECT_EQ(calls[2].arguments[0], recording::Value{std::vector<long long>(6, 0)});
  EXPECT_EQ(calls[2].arguments[1], recording::Value{2LL});
  engine->Release();
}

// Notices arrive on the recording engine's notice thread; g_noticeThread and
// g_lastNotice are written there and read after WaitForNotices.
std::thread::id g_noticeThread;
int g_lastNotice = 0;

// The context must point to an int that outlives the callback. The plain increment relies on the
// test reading it only after FireMaskUpdated has returned.
int CountNotice(void *context, int value) {
  ++*static_cast<int *>(context);
  g_lastNotice = value;
  g_noticeThread = std::this_thread::get_id();
  return 0;
}

TEST(RecordingEngine, MaskCallbackFiresOnItsOwnThreadUntilTheLastRelease) {
  EXPECT_FALSE(recording::FireMaskUpdated(1)) << "no callback set";
  IDrawEngine *engine = NewEngine();
  int calls = 0;
  engine->SetUpdateMaskCB(&CountNotice, &calls);

  EXPECT_TRUE(recording::FireMaskUpdated(42));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g_lastNotice, 42);
  // Only the inequality matters: the notice must not run on the thread that fires it.
  EXPECT_NE(g_noticeThread, std::this_thread::get_id());

  // The count goes from 1 to 2 and back to 1, so this Release is not the last and must leave the
  // callback in place.
  engine->AddRef();
  engine->Release();
  EXPECT_TRUE(recording::FireMaskUpdated(43)) << "still registered while referenced";
  EXPECT_EQ(recording::LiveEngines(), 1);
  engine->Release();
  EXPECT_EQ(recording::LiveEngines(), 0);
  EXPECT_FALSE(recording::FireMaskUpdated(44)) << "called after the last Release";
  // Only 42 and 43 were delivered; the notices fired before the callback was set and after the
  // last Release did not count.
  EXPECT_EQ(calls, 2);
}

// A callback that takes its time, so that notices are in flight.
int SlowNotice(void *context, int) {
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  // Counted after the sleep, so a notice still running when the callback is removed shows up as a
  // later increase. The counter is atomic because the test reads it while notices arrive.
  static_cast<std::atomic<int> *>(context)->fetch_add(1);
  return 0;
}

TEST(RecordingEngine, NoCallOfAnOldCallbackAfterSetUpdateMaskCBOrTheLastRelease) {
  for (const bool byRelease : {false, true}) {
    SCOPED_TRACE(byRelease ? "last Release" : "SetUpdateMaskCB(null)");
    IDrawEngine *engine = NewEngine();
    std::atomic<int> delivered{0};
    engine->SetUpdateMaskCB(&SlowNotice, &delivered);
    // At 200 microseconds or more each, 2000 notices need at least 0.4 seconds, so plenty are
    // still queued when the callback goes. The answer 1 is the number of engines reached.
    ASSERT_EQ(recording::PostMaskUpdated(7, 2000), 1);
    while (delivered.load() == 0) std::this_thread::yield();
    if (byRelease) {
      engine->Release();
    } else {
      engine->SetUpdateMaskCB(nullptr, nullptr);
    }
    // Read straight after the removing call returned; any growth from here on is a late notice.
    const int atReturn = delivered.load();
    // Drains the queue, so that a late notice would be counted before the comparison, and before
    // delivered goes out of scope at the end of the round.
    recording::WaitForNotices();
    EXPECT_EQ(delivered.load(), atReturn) << "a notice was delivered after the call returned";
    // In the other round the engine's only reference has already been given up.
    if (!byRelease) engine->Release();
  }
}

}  // namespace
