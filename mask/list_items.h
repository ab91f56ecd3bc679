// Reading the elements of a Python list into records made for one engine
// call.
#pragma once

#include <Python.h>

#include <climits>

#include "callback/py_ref.h"

// The size of list when it is a list (subclasses included) whose size fits
// the engine's int count; -1 otherwise.
inline Py_ssize_t EngineListSize(PyObject *list) {
  if (list == nullptr || !PyList_Check(list)) return -1;
  const Py_ssize_t size = PyList_GET_SIZE(list);
  return size <= INT_MAX ? size : -1;
}

// Calls read(i, element) for i from 0 to count - 1, holding a reference to
// the element while it is read. Reading may run Python code (an element's
// __int__) that shrinks the list: elements gone by then are not read, and
// their records keep their preset. The caller holds the interpreter lock.
template <class Read>
void ReadListElements(PyObject *list, Py_ssize_t count, Read &&read) {
  for (Py_ssize_t i = 0; i < count && i < PyList_GET_SIZE(list); ++i) {
    PyRef element = PyRef::Borrow(PyList_GET_ITEM(list, i));
    read(i, element.get());
  }
}
