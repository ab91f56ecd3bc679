// _RecordingEngine: the test-only Python face of the recording draw engine.
// Tests register it for the process, read back the calls that reached the
// engine, give it canned results and point lists, fire its mask callback and
// watch its Release calls.
#include "python_helpers/py_compat.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "python_helpers/py_ref.h"
#include "tests/fixtures/recording_engine.h"

namespace {

// A new list of convert(item) for each item, or null with the error set.
template <class Items, class Convert>
PyObject *ListOf(const Items &items, Convert convert) {
  // The list holds its own reference to each element, since PyList_Append adds one, so the PyRef
  // can drop its reference at the end of each round. When a conversion or an append fails, the
  // half-built list goes with its PyRef and the Python error set by the failing step reaches the
  // caller. An empty input gives an empty list, not null.
  PyRef list(PyList_New(0));
  if (!list) return nullptr;
  for (const auto &item : items) {
    PyRef element(convert(item));
    if (!element || PyList_Append(list.get(), element.get()) < 0) return nullptr;
  }
  return list.release();
}

// A new reference for one recorded argument.
PyObject *ValueToPython(const recording::Value &value) {
  // std::visit needs one overload for each alternative of the variant, all with the same return
  // type, so a new kind of recorded argument needs a new operator() here before this compiles.
  struct Convert {
    PyObject *operator()(std::monostate) const { Py_RETURN_NONE; }
    PyObject *operator()(long long v) const {
      return PyInt_FromSsize_t(static_cast<Py_ssize_t>(v));
    }
    PyObject *operator()(double v) const { return PyFloat_FromDouble(v); }
    // Narrow text becomes bytes built from pointer and size, so zero bytes inside a recorded
    // buffer survive instead of ending the value early.
    PyObject *operator()(const std::string &v) const {
      return PyBytes_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size()));
    }
    PyObject *operator()(const std::wstring &v) const {
      return PyUnicode_FromWideChar(v.data(), static_cast<Py_ssize_t>(v.size()));
    }
    // Passing *this as the converter sends each number of the vector to the long long overload, so
    // {3, 4} comes out as the list [3, 4].
    PyObject *operator()(const std::vector<long long> &v) const { return ListOf(v, *this); }
  };
  return std::visit(Convert{}, value);
}

// (operation, [arguments]) as a new reference.
PyObject *CallToPython(const recording::Call &call) {
  // The "N" format hands the reference in args over to the tuple, so no Py_DECREF follows. A null
  // args means that ListOf already set the error.
  PyObject *args = ListOf(call.arguments, ValueToPython);
  return args ? Py_BuildValue("(sN)", call.operation.c_str(), args) : nullptr;
}

// The registration cookie; 0 means not registered. It is read and written only in Register and
// Revoke, which Python calls with the interpreter lock held, so it has no lock of its own.
DWORD g_cookie = 0;

// Calling this twice is harmless: with a cookie already stored it does nothing and returns None. A
// failed registration becomes a RuntimeError that shows the HRESULT in hex.
PyObject *Register(PyObject *, PyObject *) {
  if (g_cookie == 0) {
    HRESULT hr = recording::RegisterForProcess(&g_cookie);
    if (FAILED(hr))
      return PyErr_Format(PyExc_RuntimeError, "CoRegisterClassObject failed: 0x%08x", hr);
  }
  Py_RETURN_NONE;
}

// Zeroing the cookie makes a second revoke do nothing and lets a later register start afresh.
PyObject *Revoke(PyObject *, PyObject *) {
  if (g_cookie != 0) {
    recording::RevokeForProcess(g_cookie);
    g_cookie = 0;
  }
  Py_RETURN_NONE;
}

// The Python callable told of every engine Release, or null.
PyObject *g_releaseObserver = nullptr;

// Runs on the releasing thread, which need not hold the interpreter lock.
void TellReleaseObserver() {
  PyGILState_STATE state = PyGILState_Ensure();
  {
    // The inner block ends before PyGILState_Release, so both PyRefs drop their references while
    // the lock is still held. Without the braces they would do so after it was given back.
    PyRef observer = PyRef::Borrow(g_releaseObserver);
    PyRef result(observer ? PyObject_CallObject(observer.get(), nullptr) : nullptr);
    // An engine Release has no Python caller to raise to, so an exception from the observer is
    // printed and cleared here rather than left pending on this thread.
    if (PyErr_Occurred()) PyErr_Print();
  }
  PyGILState_Release(state);
}

PyObject *SetReleaseObserver(PyObject *, PyObject *observer) {
  if (observer == Py_None) {
    // When removing, the native hook goes first and the callable after it; when installing, the
    // callable is stored first. Either way the hook is set only around a time when
    // g_releaseObserver has something to call, and TellReleaseObserver also accepts null.
    recording::SetReleaseObserver(nullptr);
    Py_CLEAR(g_releaseObserver);
  } else {
    // METH_O passes a borrowed reference, so the global needs its own. Py_XSETREF stores the new
    // callable before it drops the old one, whose destructor may run Python code.
    Py_INCREF(observer);
    Py_XSETREF(g_releaseObserver, observer);
    recording::SetReleaseObserver(TellReleaseObserver);
  }
  Py_RETURN_NONE;
}

// The hook of set_histogram_draw_hook, or null.
PyObject *g_histogramDrawHook = nullptr;

// Runs as DrawHistogramGraphRGB starts, on the drawing thread; the hook
// learns whether that thread held the interpreter lock.
void CallHistogramDrawHook() {
  // This must be asked before PyGILState_Ensure, after which the thread holds the lock in any case
  // and the hook would be told True every time.
  const bool lockWasHeld = PyCompat_ThisThreadHoldsTheLock();
  PyGILState_STATE state = PyGILState_Ensure();
  {
    PyRef hook = PyRef::Borrow(g_histogramDrawHook);
    PyRef result(
        hook ? PyObject_CallFunctionObjArgs(hook.get(), lockWasHeld ? Py_True : Py_False, nullptr)
             : nullptr);
    if (PyErr_Occurred()) PyErr_Print();
  }
  PyGILState_Release(state);
}

PyObject *SetHistogramDrawHook(PyObject *, PyObject *hook) {
  if (hook == Py_None) {
    recording::SetHistogramDrawObserver(nullptr);
    Py_CLEAR(g_histogramDrawHook);
  } else {
    // Same order as in SetReleaseObserver: own and store the callable, then let the engine call
    // it.
    Py_INCREF(hook);
    Py_XSETREF(g_histogramDrawHook, hook);
    recording::SetHistogramDrawObserver(CallHistogramDrawHook);
  }
  Py_RETURN_NONE;
}

PyObject *Reset(PyObject *, PyObject *) {
  recording::Reset();
  // Both callables are dropped here as well, so neither is kept alive past a reset.
  // CallHistogramDrawHook and TellReleaseObserver call nothing once their global is null.
  Py_CLEAR(g_releaseObserver);
  Py_CLEAR(g_histogramDrawHook);
  Py_RETURN_NONE;
}

// ListOf takes the calls by reference; the temporary lives until the whole return expression is
// done, so nothing dangles.
PyObject *TakeCalls(PyObject *, PyObject *) { return ListOf(recording::TakeCalls(), CallToPython); }

PyObject *SetResult(PyObject *, PyObject *args) {
  const char *operation;
  long result;
  if (!PyArg_ParseTuple(args, "sl:set_result", &operation, &result)) return nullptr;
  // The value is parsed as a signed long and then narrowed. With a 64-bit long a test may write
  // 0x80070057 (2147942487) or its negative form -2147024809, and both give the same HRESULT.
  recording::SetResult(operation, static_cast<HRESULT>(result));
  Py_RETURN_NONE;
}

PyObject *SetPoints(PyObject *, PyObject *args) {
  const char *operation;
  PyObject *points;
  if (!PyArg_ParseTuple(args, "sO:set_points", &operation, &points)) return nullptr;
  // PySequence_Fast returns a new reference to a list or tuple, so each exit below has to release
  // it. The items read from it are borrowed.
  PyObject *sequence = PySequence_Fast(points, "set_points() needs a sequence of (x, y, value)");
  if (!sequence) return nullptr;
  std::vector<MaskPoint> native;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(sequence); ++i) {
    short x, y, value;
    // Each point has to be a tuple of three integers. The "h" format raises OverflowError outside
    // -32768 to 32767 instead of cutting the number down. One bad point ends the call before
    // SetPoints runs, so no partial list reaches the engine.
    if (!PyArg_ParseTuple(PySequence_Fast_GET_ITEM(sequence, i), "hhh", &x, &y, &value)) {
      Py_DECREF(sequence);
      return nullptr;
    }
    native.push_back(MaskPoint{x, y, value});
  }
  Py_DECREF(sequence);
  recording::SetPoints(operation, native);
  Py_RETURN_NONE;
}

PyObject *SetPassCounts(PyObject *, PyObject *args) {
  const char *operation;
  unsigned int first, second;
  // The "I" format does no overflow check, so -1 arrives as 4294967295. That lets a test claim an
  // absurd count.
  if (!PyArg_ParseTuple(args, "sII:set_pass_counts", &operation, &first, &second)) return nullptr;
  recording::SetPassCounts(operation, first, second);
  Py_RETURN_NONE;
}

PyObject *PostMaskUpdated(PyObject *, PyObject *args) {
  // The default has to be set before parsing, because PyArg_ParseTuple leaves an optional argument
  // untouched when it is not given.
  int value, times = 1;
  if (!PyArg_ParseTuple(args, "i|i:post_mask_updated", &value, &times)) return nullptr;
  return PyInt_FromLong(recording::PostMaskUpdated(value, times));
}

// The engine's thread calls into Python, so the lock goes while we wait.
PyObject *WaitForNotices(PyObject *, PyObject *) {
  Py_BEGIN_ALLOW_THREADS;
  recording::WaitForNotices();
  Py_END_ALLOW_THREADS;
  Py_RETURN_NONE;
}

PyObject *FireMaskUpdated(PyObject *, PyObject *args) {
  int value;
  if (!PyArg_ParseTuple(args, "i:fire_mask_updated", &value)) return nullptr;
  // Declared outside because Py_BEGIN_ALLOW_THREADS opens a block that Py_END_ALLOW_THREADS
  // closes. The lock is released because the callback runs on another thread and may need it while
  // this one waits.
  bool fired;
  Py_BEGIN_ALLOW_THREADS;
  fired = recording::FireMaskUpdated(value);
  Py_END_ALLOW_THREADS;
  return PyBool_FromLong(fired);
}

// A held call: the next call of one operation waits in the engine until
// another Python thread lets it go, which that thread can only do while the
// caller has the interpreter lock released. Either side gives up after
// kHoldLimit, so a caller that keeps the lock fails a test instead of hanging.
struct HeldCall {
  // Guards every field below. The one condition variable serves both directions, arrival and
  // release, so each change is announced with notify_all and each waiter checks its own flag.
  std::mutex mutex;
  std::condition_variable changed;
  std::string operation;
  // HoldNext sets armed and clears the rest; HoldIfArmed swaps armed for entered; ReleaseHeld sets
  // released; timedOut records that the held call stopped waiting by itself.
  bool armed = false, entered = false, released = false, timedOut = false;
};
// There is a single slot, so a new hold_next replaces the operation named by the one before.
HeldCall g_held;
constexpr auto kHoldLimit = std::chrono::seconds(10);

// Runs on the thread that makes the engine call and touches no Python objects, so it works whether
// or not that thread holds the interpreter lock.
void HoldIfArmed(const std::string &operation) {
  std::unique_lock<std::mutex> lock(g_held.mutex);
  if (!g_held.armed || operation != g_held.operation) return;
  // Disarming first makes the hold good for one call: later calls of the same operation pass
  // straight through.
  g_held.armed = false;
  g_held.entered = true;
  g_held.changed.notify_all();
  // wait_for gives the mutex up while it sleeps and returns the flag's final value, so timedOut is
  // true only when released was still false after the limit.
  g_held.timedOut = !g_held.changed.wait_for(lock, kHoldLimit, [] { return g_held.released; });
}

PyObject *HoldNext(PyObject *, PyObject *args) {
  const char *operation;
  if (!PyArg_ParseTuple(args, "s:hold_next", &operation)) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_held.mutex);
    g_held.operation = operation;
    g_held.armed = true;
    // Flags left from an earlier hold would make wait_held report an arrival that has not
    // happened, or let the new call through at once.
    g_held.entered = g_held.released = g_held.timedOut = false;
  }
  recording::SetCallObserver(HoldIfArmed);
  Py_RETURN_NONE;
}

PyObject *WaitHeld(PyObject *, PyObject *) {
  bool entered;
  Py_BEGIN_ALLOW_THREADS;
  std::unique_lock<std::mutex> lock(g_held.mutex);
  // The flag stays set, so a call that arrived before this wait began is noticed at once.
  entered = g_held.changed.wait_for(lock, kHoldLimit, [] { return g_held.entered; });
  Py_END_ALLOW_THREADS;
  return PyBool_FromLong(entered);
}

PyObject *ReleaseHeld(PyObject *, PyObject *) {
  bool entered;
  Py_BEGIN_ALLOW_THREADS;
  std::unique_lock<std::mutex> lock(g_held.mutex);
  entered = g_held.changed.wait_for(lock, kHoldLimit, [] { return g_held.entered; });
  // Set even when no call arrived in time. The hold is then still armed, but a late call finds
  // released already true and goes on without waiting.
  g_held.released = true;
  g_held.changed.notify_all();
  Py_END_ALLOW_THREADS;
  return PyBool_FromLong(entered);
}

PyObject *HeldCallTimedOut(PyObject *, PyObject *) {
  std::lock_guard<std::mutex> lock(g_held.mutex);
  return PyBool_FromLong(g_held.timedOut);
}

PyObject *LiveEngines(PyObject *, PyObject *) { return PyInt_FromLong(recording::LiveEngines()); }

// Calls function(*args, **keywords) and fails when it returned a result with a Python
// exception still pending, which the interpreter would otherwise raise at
// some later, unrelated point.
PyObject *CallChecked(PyObject *, PyObject *args, PyObject *keywords) {
  if (PyTuple_GET_SIZE(args) < 1) {
    PyErr_SetString(PyExc_TypeError, "call_checked(function, *args)");
    return nullptr;
  }
  // The function itself is the first positional argument, so (f, 1, 2) becomes the argument tuple
  // (1, 2). The keywords pass through unchanged and may be null.
  PyRef arguments(PyTuple_GetSlice(args, 1, PyTuple_GET_SIZE(args)));
  if (!arguments) return nullptr;
  PyObject *result = PyObject_Call(PyTuple_GET_ITEM(args, 0), arguments.get(), keywords);
  // A null result with an exception set is an ordinary failure and is passed on as it is.
  if (result != nullptr && PyErr_Occurred()) {
    Py_DECREF(result);
    PyObject *type, *value, *traceback;
    // Fetching clears the pending exception, so that PyObject_Repr runs without one. Normalizing
    // turns a bare class or message into an exception instance, whose repr is more telling.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyRef text(value != nullptr ? PyObject_Repr(value) : PyText_FromString("?"));
    // PyErr_Format copies the text, so text and the fetched references may go afterwards. If the
    // repr failed, "?" is shown and this AssertionError replaces that error.
    PyErr_Format(PyExc_AssertionError, "a result came back with an exception pending: %s",
                 text ? PyText_AsString(text.get()) : "?");
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return nullptr;
  }
  return result;
}

// The flags must match the signatures: METH_O hands over the bare object, which is why the two
// observer setters parse nothing, and METH_KEYWORDS adds the third parameter of CallChecked. The
// table is static because Python keeps pointers into it.
PyMethodDef g_methods[] = {
    {"register", Register, METH_NOARGS, "Registers the recording engine for this process."},
    {"revoke", Revoke, METH_NOARGS, "Revokes the registration."},
    {"reset", Reset, METH_NOARGS, "Forgets calls, results, points and the callback."},
    {"take_calls", TakeCalls, METH_NOARGS, "Returns [(operation, [args])] and clears them."},
    {"set_result", SetResult, METH_VARARGS, "set_result(operation, hresult)"},
    {"set_points", SetPoints, METH_VARARGS, "set_points(operation, [(x, y, value)])"},
    {"set_pass_counts", SetPassCounts, METH_VARARGS,
     "set_pass_counts(operation, first, second): the counts its two passes claim."},
    {"post_mask_updated", PostMaskUpdated, METH_VARARGS,
     "post_mask_updated(value, times=1): queues notices; returns the engines reached."},
    {"wait_for_notices", WaitForNotices, METH_NOARGS, "Waits until every queued notice is done."},
    {"fire_mask_updated", FireMaskUpdated, METH_VARARGS,
     "Fires the mask callback from an engine thread and waits; False when none is set."},
    {"hold_next", HoldNext, METH_VARARGS,
     "hold_next(operation): its next call waits until release_held() (10 s at most)."},
    {"wait_held", WaitHeld, METH_NOARGS,
     "Waits for the held call to arrive (10 s at most); True if it came."},
    {"release_held", ReleaseHeld, METH_NOARGS,
     "Waits for the held call to arrive (10 s at most) and lets it go; True if it came."},
    {"held_call_timed_out", HeldCallTimedOut, METH_NOARGS,
     "Whether the held call gave up waiting for release_held()."},
    {"live_engines", LiveEngines, METH_NOARGS, "Engine objects alive now."},
    {"set_histogram_draw_hook", SetHistogramDrawHook, METH_O,
     "hook(lock_was_held) runs as DrawHistogramGraphRGB starts, before its arrays are "
     "copied; None removes it (reset() too)."},
    {"call_checked", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(CallChecked)),
     METH_VARARGS | METH_KEYWORDS,
     "call_checked(f, *args, **kw): f(*args, **kw), failing if an exception was left pending."},
    {"set_release_observer", SetReleaseObserver, METH_O,
     "set_release_observer(callable or None): called at the start of every engine Release."},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

PY_MODULE_INIT(_RecordingEngine) {
  PY_MODULE_RETURN(
      PY_CREATE_MODULE("_RecordingEngine", g_methods, "The recording draw engine, for tests."));
}
