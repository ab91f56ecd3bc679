// The differences between the Python 2.7 and Python 3 C APIs that our
// sources meet, so that one source builds for both. Under 2.7 every name here
// is the 2.7 call itself (or nothing): what 2.7 compiles does not change.
// Under Python 3 the 2.7-only names that the sources use stand for their
// Python 3 counterparts.
#pragma once

#include <Python.h>

#if PY_MAJOR_VERSION >= 3
#define SCRIVANT_PY3 1
#else
#define SCRIVANT_PY3 0
#endif

#if SCRIVANT_PY3

// Module init: PyInit_<name> answers the module (or null with an error);
// exported whatever the visibility of the rest (3.8's PyMODINIT_FUNC does
// not say so).
#define PY_MODULE_INIT(name) \
  extern "C" __attribute__((visibility("default"))) PyObject *PyInit_##name()
#define PY_MODULE_RETURN(module) return (module)
// Creates the module (a new reference); an extension module creates one, so
// one definition serves it. The definition is filled on the first call only:
// the interpreter keeps the definition of a module it imported, with a count
// of its references, so a module started again must not write over it.
inline PyObject *PY_CREATE_MODULE(const char *name, PyMethodDef *methods, const char *doc) {
  static PyModuleDef definition = {
      PyModuleDef_HEAD_INIT, name, doc, -1, methods, nullptr, nullptr, nullptr, nullptr};
  return PyModule_Create(&definition);
}

// Text handed to Python is str.
#define PyText_FromString PyUnicode_FromString
#define PyText_FromStringAndSize PyUnicode_FromStringAndSize
#define PyText_FromFormat PyUnicode_FromFormat
#define PyText_InternFromString PyUnicode_InternFromString
#define PyText_AsString PyUnicode_AsUTF8

// Python 3 has one integer type. What 2.7 reads as a short int (an int that
// a C long holds, read without a check) is an int whose value fits a long.
// The value of an int object is read without calling Python code and
// without an error (a -1 is the value -1), so an exception pending before
// the check stays as it was; anything else is no int.
inline bool PyCompat_FitsLong(PyObject *number) {
  if (!PyLong_Check(number)) return false;
  int overflow = 0;
  (void)PyLong_AsLongAndOverflow(number, &overflow);
  return overflow == 0;
}
#define PyInt_Check(object) (PyLong_Check(object) && PyCompat_FitsLong(object))
#define PyInt_CheckExact(object) (PyLong_CheckExact(object) && PyCompat_FitsLong(object))
// An exact int whose value fits a long, read with one call.
inline bool PyCompat_ReadExactInt(PyObject *object, long *value) {
  if (!PyLong_CheckExact(object)) return false;
  int overflow = 0;
  *value = PyLong_AsLongAndOverflow(object, &overflow);
  return overflow == 0;
}
#define PyInt_AS_LONG(object) PyLong_AsLong(object)
#define PyInt_AsLong PyLong_AsLong
#define PyInt_FromLong PyLong_FromLong
#define PyInt_FromSsize_t PyLong_FromSsize_t

// Old-style classes are gone.
#define PyClass_Check(object) ((void)(object), 0)

#else

#define PY_MODULE_INIT(name) PyMODINIT_FUNC init##name()
#define PY_MODULE_RETURN(module) (void)(module)
// Creates the module (a borrowed reference).
#define PY_CREATE_MODULE(name, methods, doc) \
  Py_InitModule4(name, methods, doc, nullptr, PYTHON_API_VERSION)

#define PyText_FromString PyString_FromString
#define PyText_FromStringAndSize PyString_FromStringAndSize
#define PyText_FromFormat PyString_FromFormat
#define PyText_InternFromString PyString_InternFromString
#define PyText_AsString PyString_AsString

// Unicode text goes between Python and the native side as wchar_t without
// conversion (Python 3's wide-character calls take wchar_t themselves).
static_assert(sizeof(wchar_t) == sizeof(Py_UNICODE), "the interpreter must be a UCS4 build");

// An exact int, read as 2.7 stores it.
inline bool PyCompat_ReadExactInt(PyObject *object, long *value) {
  if (!PyInt_CheckExact(object)) return false;
  *value = PyInt_AS_LONG(object);
  return true;
}

#endif

// The bytes of a text argument, which stay the object's for its life: under
// 2.7 a str's own; under Python 3 a bytes object's own or a str's UTF-8
// (kept by the str). False when the object is no text, or (Python 3) a str
// that has no UTF-8 form, the error cleared.
inline bool PyCompat_IsText(PyObject *object) {
#if SCRIVANT_PY3
  return PyBytes_Check(object) || PyUnicode_Check(object);
#else
  return PyString_Check(object);
#endif
}
inline bool PyCompat_TextBytes(PyObject *object, char **text, Py_ssize_t *size) {
#if SCRIVANT_PY3
  if (PyBytes_Check(object)) {
    *text = PyBytes_AS_STRING(object);
    *size = PyBytes_GET_SIZE(object);
    return true;
  }
  if (!PyUnicode_Check(object)) return false;
  const char *utf8 = PyUnicode_AsUTF8AndSize(object, size);
  if (utf8 == nullptr) {
    PyErr_Clear();
    return false;
  }
  *text = const_cast<char *>(utf8);
  return true;
#else
  if (!PyString_Check(object)) return false;
  *text = PyString_AS_STRING(object);
  *size = PyString_GET_SIZE(object);
  return true;
#endif
}

// A byte string (2.7's str, Python 3's bytes) where a unicode text is wanted,
// and the unicode object it decodes to with the default encoding (a new
// reference, or null with an error set).
inline bool PyCompat_IsByteText(PyObject *object) {
#if SCRIVANT_PY3
  return PyBytes_Check(object);
#else
  return PyString_Check(object);
#endif
}
// The bytes of a byte string, its own (pixel data and other texts with a
// length: Python 3's str is refused there as 2.7 refuses unicode).
inline bool PyCompat_ByteTextBytes(PyObject *object, char **text, Py_ssize_t *size) {
#if SCRIVANT_PY3
  if (!PyBytes_Check(object)) return false;
  *text = PyBytes_AS_STRING(object);
  *size = PyBytes_GET_SIZE(object);
  return true;
#else
  return PyCompat_TextBytes(object, text, size);
#endif
}
inline PyObject *PyCompat_DecodeByteText(PyObject *object) {
#if SCRIVANT_PY3
  return PyUnicode_FromEncodedObject(object, nullptr, nullptr);
#else
  return PyUnicode_FromObject(object);
#endif
}

#if SCRIVANT_PY3
#include <string>
// A unicode object's characters, copied: Python 3 keeps no wchar_t form of a
// str. False, the error cleared, when they cannot be had.
inline bool PyCompat_WideCopy(PyObject *unicode, std::wstring *text) {
  const Py_ssize_t length = PyUnicode_GetLength(unicode);
  if (length < 0) {
    PyErr_Clear();
    return false;
  }
  text->resize(static_cast<std::size_t>(length));
  if (PyUnicode_AsWideChar(unicode, text->data(), length) != length) {
    PyErr_Clear();
    return false;
  }
  return true;
}
#endif

// Setting an object's count and type through macros that are no lvalues
// from Python 3.10 on.
#ifndef Py_SET_REFCNT
#define Py_SET_REFCNT(object, count) (Py_REFCNT(object) = (count))
#endif
#ifndef Py_SET_TYPE
#define Py_SET_TYPE(object, type) (Py_TYPE(object) = (type))
#endif

// True when the calling thread has a Python thread state and that state is
// the one holding the interpreter lock right now.
inline bool PyCompat_ThisThreadHoldsTheLock() {
#if SCRIVANT_PY3
  return PyGILState_Check() != 0;
#else
  PyThreadState *mine = PyGILState_GetThisThreadState();
  return mine != nullptr && mine == _PyThreadState_Current;
#endif
}

// Makes sure the interpreter lock exists before another thread takes it;
// Python 3 always has it.
inline void PyCompat_InitThreads() {
#if !SCRIVANT_PY3
  PyEval_InitThreads();
#endif
}
