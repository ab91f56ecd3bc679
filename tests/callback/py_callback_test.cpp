// The callable holder: reference counts, argument building, errors raised by
// the callable, and calls from threads that have never run Python.
#include "callback/py_callback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "callback/py_gil_guard.h"
#include "tests/fixtures/python_test_support.h"

namespace {

using python_test::Eval;
using python_test::Exec;
using python_test::Ref;
using python_test::ReprOf;

// A callable that appends its argument tuple to `calls`.
PyObject *NewRecorder() {
  EXPECT_TRUE(Exec("calls = []\ndef record(*args):\n    calls.append(args)\n"));
  return Eval("record");
}

class Holder : public PyCallback {
 public:
  PyObject *held() const { return m_pCallback; }
};

PyObject *CallV(PyCallback &holder, const char *format, ...) {
  va_list args;
  va_start(args, format);
  PyObject *result = holder.CallCallbackV(format, args);
  va_end(args);
  return result;
}

int Occurrences(const std::string &text, const std::string &part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(PyCallback, SetCallbackHoldsOneReference) {
  Ref first(Eval("lambda: None"));
  Ref second(Eval("lambda: None"));
  const Py_ssize_t firstCount = Py_REFCNT(first.get());
  const Py_ssize_t secondCount = Py_REFCNT(second.get());
  {
    Holder holder;
    EXPECT_EQ(holder.SetCallback(first.get()), first.get());
    EXPECT_EQ(Py_REFCNT(first.get()), firstCount + 1);

    EXPECT_EQ(holder.SetCallback(first.get()), first.get());
    EXPECT_EQ(Py_REFCNT(first.get()), firstCount + 1) << "the same callable again";

    EXPECT_EQ(holder.SetCallback(second.get()), second.get());
    EXPECT_EQ(Py_REFCNT(first.get()), firstCount) << "replacing releases the old one";
    EXPECT_EQ(Py_REFCNT(second.get()), secondCount + 1);

    const Py_ssize_t noneCount = Py_REFCNT(Py_None);
    EXPECT_EQ(holder.SetCallback(Py_None), nullptr);
    EXPECT_EQ(holder.held(), nullptr) << "None is never stored";
    EXPECT_EQ(Py_REFCNT(Py_None), noneCount);
    EXPECT_EQ(Py_REFCNT(second.get()), secondCount);

    holder.SetCallback(second.get());
  }
  EXPECT_EQ(Py_REFCNT(second.get()), secondCount) << "the destructor releases the callable";
}

TEST(PyCallback, FormatsBuildTheArguments) {
  struct Case {
    const char *name;
    std::function<void(PyCallback &)> call;
    const char *arguments;
  };
  const Case cases[] = {
      {"su", [](PyCallback &c) { c.CallCallback("su", "MASK_UPDATE_COMPLETE", L"0x2a"); },
       "('MASK_UPDATE_COMPLETE', u'0x2a')"},
      {"one unit s", [](PyCallback &c) { c.CallCallback("s", "alone"); }, "('alone',)"},
      {"one unit i", [](PyCallback &c) { c.CallCallback("i", 42); }, "(42,)"},
      {"empty", [](PyCallback &c) { c.CallCallback(""); }, "()"},
      {"null", [](PyCallback &c) { c.CallCallback(nullptr); }, "()"},
  };
  Ref recorder(NewRecorder());
  Holder holder;
  holder.SetCallback(recorder.get());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Exec("del calls[:]"));
    c.call(holder);
    // The expected arguments are read by the same interpreter: under 2.7 a
    // u'' text is unicode, under 3 every text is str.
    const std::string expected = std::string("[") + c.arguments + "]";
    EXPECT_EQ(ReprOf("calls"), ReprOf(expected.c_str()));
  }
}

TEST(PyCallback, RaisingCallableIsPrintedAndCleared) {
  // SystemExit and KeyboardInterrupt are errors of the callable like any
  // other: printed, never ending the process that the call runs in.
  struct Case {
    const char *raise;
    const char *printed;
  };
  const Case cases[] = {
      {"ValueError('boom from the callback')", "ValueError: boom from the callback"},
      {"SystemExit(3)", "SystemExit: 3"},
      {"KeyboardInterrupt()", "KeyboardInterrupt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.raise);
    ASSERT_TRUE(Exec((std::string("def boom(*args):\n    raise ") + c.raise + "\n").c_str()));
    Ref boom(Eval("boom"));
    Holder holder;
    holder.SetCallback(boom.get());

    testing::internal::CaptureStderr();
    PyObject *result = CallV(holder, "s", "x");
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    EXPECT_NE(printed.find("Traceback"), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
  }
}

// A built-in callable whose self is a capsule: calling it empties the holder,
// which drops what may be the last reference to the callable while it runs.
struct SelfEmptyingProbe {
  PyCallback *holder = nullptr;
  bool destroyed = false;
  bool aliveAfterEmptying = false;
};

PyObject *EmptyTheHolder(PyObject *self, PyObject *) {
  auto *probe = static_cast<SelfEmptyingProbe *>(PyCapsule_GetPointer(self, nullptr));
  probe->holder->SetCallback(nullptr);
  probe->aliveAfterEmptying = !probe->destroyed;
  Py_RETURN_NONE;
}

void MarkDestroyed(PyObject *capsule) {
  static_cast<SelfEmptyingProbe *>(PyCapsule_GetPointer(capsule, nullptr))->destroyed = true;
}

PyMethodDef g_emptyTheHolder = {"empty_the_holder", EmptyTheHolder, METH_NOARGS, nullptr};

TEST(PyCallback, CallableThatEmptiesItsHolderLivesUntilItReturns) {
  Holder holder;
  SelfEmptyingProbe probe;
  probe.holder = &holder;
  {
    Ref capsule(PyCapsule_New(&probe, nullptr, &MarkDestroyed));
    Ref callable(PyCFunction_NewEx(&g_emptyTheHolder, capsule.get(), nullptr));
    ASSERT_NE(callable.get(), nullptr);
    holder.SetCallback(callable.get());
  }  // the holder's reference is now the only one

  holder.CallCallback(nullptr);

  EXPECT_TRUE(probe.aliveAfterEmptying) << "the callable was destroyed while it ran";
  EXPECT_TRUE(probe.destroyed) << "the callable outlived the call";
  EXPECT_EQ(holder.held(), nullptr);
}

// A built-in callable whose self is a capsule, for seeing when the callable
// is destroyed.
PyObject *DoNothing(PyObject *, PyObject *) { Py_RETURN_NONE; }
PyMethodDef g_doNothing = {"do_nothing", DoNothing, METH_NOARGS, nullptr};
void MarkFlag(PyObject *capsule) {
  *static_cast<bool *>(PyCapsule_GetPointer(capsule, nullptr)) = true;
}

TEST(PyCallback, SettingTheCallableItAloneHoldsKeepsIt) {
  Holder holder;
  bool destroyed = false;
  {
    Ref capsule(PyCapsule_New(&destroyed, nullptr, &MarkFlag));
    Ref callable(PyCFunction_NewEx(&g_doNothing, capsule.get(), nullptr));
    ASSERT_NE(callable.get(), nullptr);
    holder.SetCallback(callable.get());
  }
  PyObject *held = holder.held();
  ASSERT_EQ(Py_REFCNT(held), 1) << "the holder's reference is the only one";

  EXPECT_EQ(holder.SetCallback(held), held);
  ASSERT_FALSE(destroyed) << "the callable was destroyed before it was taken again";
  EXPECT_EQ(Py_REFCNT(held), 1);
  EXPECT_EQ(holder.held(), held);

  holder.SetCallback(nullptr);
  EXPECT_TRUE(destroyed);
}

// Runs work on a new thread that has never run Python, with the
// interpreter lock released meanwhile.
void OnForeignThread(const std::function<void()> &work) {
  PyAllowThreads letGo;
  std::thread(work).join();
}

TEST(PyCallback, CallFromForeignThreadTakesTheLock) {
  Ref recorder(NewRecorder());
  Holder holder;
  holder.SetCallback(recorder.get());
  OnForeignThread([&] { holder.CallCallback("si", "from a thread", 7); });
  EXPECT_EQ(ReprOf("calls"), "[('from a thread', 7)]");
}

TEST(PyCallback, RaisingCallableLetsTheForeignThreadGoOn) {
  ASSERT_TRUE(Exec("def boom(*args):\n    raise KeyError('foreign')\n"));
  Ref boom(Eval("boom"));
  Holder holder;
  holder.SetCallback(boom.get());
  bool wentOn = false;
  testing::internal::CaptureStderr();
  OnForeignThread([&] {
    holder.CallCallback("s", "x");
    holder.CallCallback("s", "y");
    wentOn = true;
  });
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(Occurrences(printed, "KeyError: 'foreign'"), 2) << printed;
}

TEST(PyCallback, EmptyHolderReturnsWithoutTheLock) {
  Holder holder;
  // This thread keeps the interpreter lock: a call that tried to take it
  // could not return.
  std::promise<void> returned;
  std::thread caller([&] {
    holder.CallCallback("s", "nobody listens");
    returned.set_value();
  });
  const bool done =
      returned.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!done) {
    PyAllowThreads letGo;  // let the stuck call finish so that the thread can be joined
    caller.join();
  } else {
    caller.join();
  }
  EXPECT_TRUE(done) << "CallCallback waited for the interpreter lock";
}

}  // namespace
