// Construction, Uninitialize and destruction of the Scrivant object: the
// order of its diagnostic lines, the engine reference it holds, and the
// interpreter lock while it lets the engine go.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/scrivant/scrivant_test_support.h"

namespace {

// Follows the draw engine that a Scrivant holds from construction to release, through the
// recording engine's count of live instances and the text captured from stderr. The fixture writes
// a registry file that turns diagnostics on before a test body makes its object, so the lines can
// be compared exactly. The tests cover repeated Uninitialize followed by deletion, construction on
// a thread with no apartment, and who holds the interpreter lock at the moment of release.
class ScrivantLifecycle : public ScrivantTest {
 protected:
  ScrivantLifecycle() : ScrivantTest(kDiagnosticsOn) {}
};

TEST_F(ScrivantLifecycle, WritesItsLinesInOrderAndReleasesTheEngineOnce) {
  testing::internal::CaptureStderr();
  auto *object = new TestScrivant;
  IDrawEngine *engine = object->engine();
  ASSERT_NE(engine, nullptr);
  engine->AddRef();  // the test's own reference shows whether the object released twice

  EXPECT_EQ(object->Uninitialize(), S_OK);
  EXPECT_EQ(object->Uninitialize(), S_OK);
  EXPECT_EQ(object->engine(), nullptr);
  // The engine still counted here is kept alive by the test's own reference alone.
  EXPECT_EQ(recording::LiveEngines(), 1);
  delete object;
  const std::string lines = testing::internal::GetCapturedStderr();

  // The destructor writes its line and then runs Uninitialize, so two explicit calls give three
  // Uninitialize lines.
  EXPECT_EQ(lines,
            "[Scrivant] [Scrivant][Constructor]\n"
            "[Scrivant] [Scrivant][Uninitialize]\n"
            "[Scrivant] [Scrivant][Uninitialize]\n"
            "[Scrivant] [Scrivant][Destructor]\n"
            "[Scrivant] [Scrivant][Uninitialize]\n");
  EXPECT_EQ(recording::LiveEngines(), 1) << "the object released the engine more than once";
  engine->Release();
  EXPECT_EQ(recording::LiveEngines(), 0);
}

TEST_F(ScrivantLifecycle, OutsideAnApartmentTheObjectHasNoEngine) {
  std::unique_ptr<TestScrivant> object;
  testing::internal::CaptureStderr();
  // SetUp entered an apartment for the test thread alone, so this new thread has none. Joining it
  // first means the constructor has finished before the captured text is read.
  std::thread([&] { object = std::make_unique<TestScrivant>(); }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Scrivant] [Scrivant][Constructor]\n")
      << "a failed engine creation writes nothing of its own";

  EXPECT_EQ(object->engine(), nullptr);
  EXPECT_EQ(recording::LiveEngines(), 0);
  char data[] = "pixels";
  EXPECT_EQ(object->InitBuffer(data, 6, 3, 2), E_FAIL);
  EXPECT_STREQ(data, "pixels");
  EXPECT_EQ(object->AllocateBuffer(), E_FAIL);
  EXPECT_EQ(object->ReleaseBuffer(), E_FAIL);
  EXPECT_TRUE(recording::TakeCalls().empty());
  EXPECT_EQ(object->Uninitialize(), S_OK);
}

TEST_F(ScrivantLifecycle, UninitializeLetsTheInterpreterLockGo) {
  PyThreadState *mine = PyGILState_GetThisThreadState();
  ASSERT_EQ(python_test::LockHolder(), mine);
  TestScrivant object;
  ASSERT_NE(object.engine(), nullptr);
  bool released = false;
  bool lockFreeWhileReleasing = false;
  recording::SetReleaseObserver([&] {
    released = true;
    // Sampled during the release itself, because after Uninitialize returns the lock is held again
    // and the gap could not be seen.
    lockFreeWhileReleasing = python_test::LockHolder() == nullptr;
  });

  object.Uninitialize();
  // The observer writes to locals of this test, so it is removed before they go out of scope.
  recording::SetReleaseObserver(nullptr);

  EXPECT_TRUE(released);
  EXPECT_TRUE(lockFreeWhileReleasing) << "the engine was released with the lock held";
  EXPECT_EQ(python_test::LockHolder(), mine) << "the lock was not taken back";
}

}  // namespace
