#include "callback/py_callback.h"

#include <cstdio>
#include <cstring>

#include "callback/py_gil_guard.h"
#include "callback/py_ref.h"

// The "u" build format hands wchar_t text to the interpreter without a copy.
static_assert(sizeof(wchar_t) == sizeof(Py_UNICODE), "the interpreter must be a UCS4 build");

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

}  // namespace

PyCallback::PyCallback() : m_pCallback(nullptr) {}

PyCallback::~PyCallback() { SetCallback(nullptr); }

PyObject *PyCallback::SetCallback(PyObject *callable) {
  if (m_pCallback != nullptr) Py_CLEAR(m_pCallback);
  if (callable != nullptr && callable != Py_None) m_pCallback = callable;
  Py_XINCREF(m_pCallback);
  return m_pCallback;
}

PyObject *PyCallback::CallCallbackV(const char *format, va_list args) {
  if (m_pCallback == nullptr) return nullptr;
  // The callable may empty this holder while it runs (SetCallback from inside
  // the call); our own reference keeps it alive until it returns.
  PyRef callable = PyRef::Borrow(m_pCallback);
  PyRef arguments(BuildArguments(format, args));
  // Arguments that do not build are reported like an error of the call,
  // rather than calling the callable with an exception pending.
  PyObject *result =
      PyErr_Occurred() ? nullptr : PyObject_CallObject(callable.get(), arguments.get());
  if (PyErr_Occurred()) PyErr_Print();
  return result;
}

void PyCallback::CallCallback(const char *format, ...) {
  // A quick exit without the lock when nothing is registered; the test that
  // counts is repeated under the lock, since the Python thread may clear the
  // callable in between.
  if (m_pCallback == nullptr || m_pCallback == Py_None) return;
  PyGILGuard lock;
  if (m_pCallback == nullptr) return;
  va_list args;
  va_start(args, format);
  PyRef result(CallCallbackV(format, args));
  va_end(args);
}
