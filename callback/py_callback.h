// PyCallback: holds one Python callable and calls it from any thread.
#pragma once

#include <Python.h>

#include <cstdarg>

class PyCallback {
 public:
  PyCallback();
  virtual ~PyCallback();
  PyCallback(const PyCallback &) = delete;
  PyCallback &operator=(const PyCallback &) = delete;

  // Replaces the held callable (null or None empties the holder) and returns
  // the one now held, borrowed. The caller holds the interpreter lock.
  PyObject *SetCallback(PyObject *callable);
  // Calls the held callable with arguments built from format (Py_BuildValue
  // notation; null or empty: no arguments). Returns a new reference or null;
  // a Python error is printed and cleared. The caller holds the interpreter lock.
  PyObject *CallCallbackV(const char *format, va_list args);
  // The entry for any thread, with or without the interpreter lock.
  void CallCallback(const char *format, ...);

 protected:
  PyObject *m_pCallback;
};
