// The interpreter-lock guards: PyAllowThreads lets go only of a lock that
// its thread holds; PyGILGuard takes the lock on any thread.
#include "callback/py_gil_guard.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/fixtures/python_test_support.h"

namespace {

// The thread state holding the interpreter lock inside and after a guard.
struct Observed {
  PyThreadState *inside;
  PyThreadState *after;
};

Observed ObserveAllowThreads() {
  Observed observed{};
  {
    PyAllowThreads guard;
    observed.inside = python_test::LockHolder();
  }
  observed.after = python_test::LockHolder();
  return observed;
}

TEST(PyAllowThreads, ReleasesAndRestoresTheLockItsThreadHolds) {
  PyThreadState *mine = PyGILState_GetThisThreadState();
  ASSERT_EQ(python_test::LockHolder(), mine);
  const Observed observed = ObserveAllowThreads();
  EXPECT_EQ(observed.inside, nullptr);
  EXPECT_EQ(observed.after, mine);
}

TEST(PyAllowThreads, LeavesAlonePythonThreadThatGaveTheLockUp) {
  PyThreadState *mine = PyEval_SaveThread();
  const Observed observed = ObserveAllowThreads();
  PyEval_RestoreThread(mine);
  EXPECT_EQ(observed.inside, nullptr);
  EXPECT_EQ(observed.after, nullptr) << "restored a lock it had not released";
}

TEST(PyAllowThreads, LeavesAloneThreadWithoutPython) {
  // The main thread keeps the lock; the other thread has no thread state.
  PyThreadState *mine = python_test::LockHolder();
  Observed observed{};
  std::thread([&] { observed = ObserveAllowThreads(); }).join();
  EXPECT_EQ(observed.inside, mine) << "released a lock held by another thread";
  EXPECT_EQ(observed.after, mine);
}

TEST(PyGILGuard, RunsPythonOnThreadWithoutPython) {
  PyThreadState *mine = PyEval_SaveThread();
  long answer = 0;
  std::thread([&] {
    PyGILGuard lock;
    python_test::Ref value(python_test::Eval("6 * 7"));
    answer = value.get() != nullptr ? PyInt_AsLong(value.get()) : -1;
  }).join();
  PyEval_RestoreThread(mine);
  EXPECT_EQ(answer, 42);
}

}  // namespace
