// Conversion of a native result into the Python result (a new reference, or
// null with the Python error the method set).
#pragma once

#include "python_helpers/py_compat.h"

#include "binding/pointer_object.h"
#include "binding/record_of.h"
#include "lifetime/lifetime.h"

namespace binding {

// A pointer the Python object takes ownership of (what new_ functions return).
template <class T>
struct Owned {
  T *pointer;
};

#if PY_MAJOR_VERSION >= 3
// S_OK, the answer of most calls, is the interpreter's own 0 (which
// PyLong_FromLong would find), held from InitModule on so that no call
// looks for it.
inline PyObject *g_zero = nullptr;
inline PyObject *ToPython(int value) {
  if (value == 0 && g_zero != nullptr) [[likely]] {
    Py_INCREF(g_zero);
    return g_zero;
  }
  return PyLong_FromLong(value);
}
#else
inline PyObject *ToPython(int value) { return PyInt_FromLong(value); }
#endif
inline PyObject *ToPython(bool value) { return PyBool_FromLong(value); }
inline PyObject *ToPython(PyObject *object) { return object; }

// The pointer object carries `lifetime`, by default that of an object whose
// type tracks its life.
template <class T>
PyObject *WrapPointer(T *pointer, bool own, Lifetime *lifetime = LifetimeOf<T>(nullptr)) {
  if (pointer == nullptr) Py_RETURN_NONE;
  TypeRecord *type = RecordOf<T>();
  if (type == nullptr) {
    PyErr_Format(PyExc_SystemError, "no type record for '%s'", Wrapped<T>::kType.str);
    return nullptr;
  }
  if (lifetime == nullptr) lifetime = LifetimeOf(pointer);
  return NewPointerObject(pointer, type, own, lifetime);
}

// A pointer returned by a method stays the method's: the pointer object does
// not own it.
template <class T>
PyObject *ToPython(T *pointer) {
  return WrapPointer(pointer, false);
}

template <class T>
PyObject *ToPython(Owned<T> owned) {
  return WrapPointer(owned.pointer, true);
}

}  // namespace binding
