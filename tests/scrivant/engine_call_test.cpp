// CallEngineUnlocked and EngineResultUnlocked: the engine call runs without
// the interpreter lock, on an engine that stays alive when the object's own
// reference goes meanwhile (another thread's Uninitialize), and the call's
// reference is dropped before the lock is taken back.
#include "scrivant/engine_call.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/scrivant/scrivant_test_support.h"

namespace {

class EngineCall : public ScrivantTest {
 protected:
  IDrawEngine *NewEngine() {
    void *engine = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_DrawEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IDrawEngine, &engine),
        S_OK);
    return static_cast<IDrawEngine *>(engine);
  }
  static bool HoldsLock() { return python_test::LockHolder() != nullptr; }
};

TEST_F(EngineCall, KeepsTheEngineAliveWhenTheObjectLetsItGoDuringTheCall) {
  IDrawEngine *objectsReference = NewEngine();
  ASSERT_NE(objectsReference, nullptr);
  bool lockHeldDuringCall = true;
  bool lockHeldAtLastRelease = true;
  int aliveAfterTheObjectLetGo = -1;
  HRESULT answer = E_UNEXPECTED;
  recording::SetReleaseObserver([&] { lockHeldAtLastRelease = HoldsLock(); });

  const bool called = CallEngineUnlocked(objectsReference, [&](IDrawEngine &held) {
    lockHeldDuringCall = HoldsLock();
    // What Uninitialize on another Python thread does once the lock is free.
    std::exchange(objectsReference, nullptr)->Release();
    aliveAfterTheObjectLetGo = recording::LiveEngines();
    answer = held.AllocateBuffer();
  });
  recording::SetReleaseObserver(nullptr);

  EXPECT_TRUE(called);
  EXPECT_FALSE(lockHeldDuringCall);
  EXPECT_EQ(aliveAfterTheObjectLetGo, 1);
  EXPECT_EQ(answer, S_OK);
  EXPECT_EQ(recording::TakeCalls().size(), 1u);
  EXPECT_EQ(recording::LiveEngines(), 0) << "the call's own reference was not dropped";
  EXPECT_FALSE(lockHeldAtLastRelease) << "the last Release ran with the lock held";
  EXPECT_TRUE(HoldsLock()) << "the lock was not taken back";
}

TEST_F(EngineCall, WithoutAnEngineNothingRunsAndTheLockStays) {
  bool ran = false;
  EXPECT_FALSE(CallEngineUnlocked(nullptr, [&](IDrawEngine &) { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(HoldsLock());
}

TEST_F(EngineCall, ResultIsTheEngineCodeOrEFailWithoutAnEngine) {
  IDrawEngine *engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  recording::SetResult("ReleaseBuffer", E_INVALIDARG);
  auto releaseBuffer = [](IDrawEngine &held) { return held.ReleaseBuffer(); };
  EXPECT_EQ(EngineResultUnlocked(engine, releaseBuffer), E_INVALIDARG);
  EXPECT_EQ(EngineResultUnlocked(nullptr, releaseBuffer), E_FAIL);
  EXPECT_EQ(recording::TakeCalls().size(), 1u);
  engine->Release();
  EXPECT_EQ(recording::LiveEngines(), 0);
}

}  // namespace
