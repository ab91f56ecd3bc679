// PyCallback: holds one Python callable and calls it from any thread.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdarg>

class PyCallback {
 public:
  PyCallback();
  virtual ~PyCallback();
  PyCallback(const PyCallback &) = delete;
  PyCallback &operator=(const PyCallback &) = delete;

  // Replaces the held callable (null or None empties the holder) and returns
  // the one now held, borrowed. The caller holds the interpreter lock.
  // Setting the callable already held keeps it, even when only the holder
  // holds it.
  PyObject *SetCallback(PyObject *callable);
  // Calls the held callable with arguments built from format (Py_BuildValue
  // notation; null or empty: no arguments). Returns a new reference or null;
  // a Python error is printed and cleared, SystemExit and KeyboardInterrupt
  // as any other. The caller holds the interpreter lock.
  PyObject *CallCallbackV(const char *format, va_list args);
  // The entry for any thread, with or without the interpreter lock; it calls
  // nothing once the interpreter has begun to exit.
  void CallCallback(const char *format, ...);
  // Visits the held callable for the garbage collector (tp_traverse rules).
  int VisitCallback(visitproc visit, void *arg) const {
    PyObject *callable = m_pCallback.load();
    Py_VISIT(callable);
    return 0;
  }

 protected:
  // Written only with the interpreter lock held; atomic because
  // CallCallback looks at it without the lock from any thread.
  std::atomic<PyObject *> m_pCallback;
};
