// Taking the interpreter lock for an engine's notice, unless the interpreter is ending.
#include "callback/py_notice_guard.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "python_helpers/py_compat.h"
#include "python_helpers/py_ref.h"

namespace {

std::atomic<bool> g_exitBegun{false};
// Notices between their first look at the way in and their second.
std::atomic<int> g_entering{0};

bool WayIn() { return !g_exitBegun.load() && Py_IsInitialized(); }

// The exit function. A notice that saw the way open may still be waiting for
// the lock: it is let in to find the way closed and leave, so that once this
// returns no notice can be inside or on its way.
PyObject *CloseTheWayIn(PyObject *, PyObject *) {
  g_exitBegun = true;
  Py_BEGIN_ALLOW_THREADS;
  while (g_entering.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Py_END_ALLOW_THREADS;
  Py_RETURN_NONE;
}

PyMethodDef g_closeTheWayIn = {"close_the_way_in_for_notices", CloseTheWayIn, METH_NOARGS,
                               nullptr};

// A pending call: raises the exception saved in a (type, value, traceback)
// tuple, whose reference it takes, where the interpreter's loop next looks.
int RaiseSaved(void *saved) {
  PyRef held(static_cast<PyObject *>(saved));
  PyObject *parts[3];
  for (int i = 0; i < 3; ++i) {
    PyObject *part = PyTuple_GET_ITEM(held.get(), i);
    parts[i] = part == Py_None && i > 0 ? nullptr : part;
    Py_XINCREF(parts[i]);
  }
  PyErr_Restore(parts[0], parts[1], parts[2]);
  return -1;
}

// Clears the error of a registration that failed. The import of atexit runs
// Python code, where a signal handler may raise: a KeyboardInterrupt or
// SystemExit (what is not an Exception) is raised again at the
// interpreter's next turn instead, as it would have been without this call
// in between.
void DropRegistrationError() {
  if (!PyErr_ExceptionMatches(PyExc_Exception)) {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyRef heldType(type), heldValue(value), heldTraceback(traceback);
    PyObject *saved = PyTuple_Pack(3, type, value ? value : Py_None,
                                   traceback ? traceback : Py_None);
    if (saved != nullptr && Py_AddPendingCall(&RaiseSaved, saved) == 0) return;
    Py_XDECREF(saved);
  }
  PyErr_Clear();
}

}  // namespace

PyNoticeGuard::PyNoticeGuard() {
  // The count goes up before the first look, so that the exit function
  // either sees this notice or is seen by it.
  ++g_entering;
  if (WayIn()) {
    m_state = PyGILState_Ensure();
    m_entered = true;
  }
  --g_entering;
  if (m_entered && !WayIn()) {
    PyGILState_Release(m_state);
    m_entered = false;
  }
}

PyNoticeGuard::~PyNoticeGuard() {
  if (m_entered) PyGILState_Release(m_state);
}

void PyNoticeGuard::WatchInterpreterExit() {
  static bool watching = false;  // written under the lock
  if (watching) return;
  PyRef atexit(PyImport_ImportModule("atexit"));
  PyRef function(atexit ? PyCFunction_New(&g_closeTheWayIn, nullptr) : nullptr);
  PyRef registered(function ? PyObject_CallMethod(atexit.get(), const_cast<char *>("register"),
                                                  const_cast<char *>("O"), function.get())
                            : nullptr);
  // Without it the interpreter's own finalisation flag still closes the way.
  if (!registered) {
    DropRegistrationError();
    return;
  }
  watching = true;
}
