// Holding a Python callable and calling it from any thread under the interpreter lock.
#include "callback/py_callback.h"

#include <cstdio>
#include <cstring>

#include "callback/py_notice_guard.h"
#include "python_helpers/py_compat.h"
#include "python_helpers/py_ref.h"

namespace {

// The argument object for a call: null for no arguments. A format of one unit
// is wrapped in parentheses so that it still gives a one-element tuple.
PyObject *BuildArguments(const char *format, va_list args) {
  if (format == nullptr || format[0] == '\0') return nullptr;
  if (std::strlen(format) == 1) {
    char tupleFormat[32];
    std::snprintf(tupleFormat, sizeof tupleFormat, "(%c)", format[0]);
    return Py_VaBuildValue(tupleFormat, args);
  }
  return Py_VaBuildValue(format, args);
}

// Prints the pending error as the interpreter prints an uncaught one (through
// sys.excepthook, or directly when there is none or it fails) and clears it.
// Unlike PyErr_Print, a SystemExit is printed like any other error instead of
// ending the process: the callable runs on whatever thread called it, often
// an engine thread, whose exit would take the application with it.
void PrintAndClearError() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  PyRef heldType(type), heldValue(value), heldTraceback(traceback);
  if (type == nullptr) return;
  // Held for the call: the hook may replace sys.excepthook.
  PyRef hook = PyRef::Borrow(PySys_GetObject(const_cast<char *>("excepthook")));
  if (hook) {
    PyRef shown(PyObject_CallFunctionObjArgs(hook.get(), type, value ? value : Py_None,
                                             traceback ? traceback : Py_None, nullptr));
    if (shown) return;
    PyErr_Clear();
  }
  PyErr_Display(type, value, traceback);
}

}  // namespace

PyCallback::PyCallback() : m_pCallback(nullptr) {}

PyCallback::~PyCallback() { SetCallback(nullptr); }

PyObject *PyCallback::SetCallback(PyObject *callable) {
  // The new reference is taken before the old one goes, since they may be
  // the same object. Dropping the old one can run Python code (a __del__
  // that sets a callable again); the exchange has finished by then.
  PyObject *next = callable != nullptr && callable != Py_None ? callable : nullptr;
  Py_XINCREF(next);
  PyObject *previous = m_pCallback.exchange(next);
  Py_XDECREF(previous);
  return m_pCallback.load();
}

PyObject *PyCallback::CallCallbackV(const char *format, va_list args) {
  // The callable may empty this holder while it runs (SetCallback from inside
  // the call); our own reference keeps it alive until it returns.
  PyRef callable = PyRef::Borrow(m_pCallback.load());
  if (!callable) return nullptr;
  PyRef arguments(BuildArguments(format, args));
  // Arguments that do not build are reported like an error of the call,
  // rather than calling the callable with an exception pending.
  PyObject *result =
      PyErr_Occurred() ? nullptr : PyObject_CallObject(callable.get(), arguments.get());
  if (PyErr_Occurred()) PrintAndClearError();
  return result;
}

void PyCallback::CallCallback(const char *format, ...) {
  // A quick exit without the lock when nothing is registered (an atomic
  // read: the Python thread may be setting it); the test that counts is
  // repeated under the lock, since the Python thread may clear the callable
  // in between.
  if (m_pCallback.load() == nullptr) return;
  // Once the interpreter has begun to exit, nothing is called.
  PyNoticeGuard lock;
  if (!lock || m_pCallback.load() == nullptr) return;
  va_list args;
  va_start(args, format);
  PyRef result(CallCallbackV(format, args));
  va_end(args);
}
