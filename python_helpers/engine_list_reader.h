// Reading the elements of a Python list into records made for one engine
// call.
#pragma once

#include <Python.h>

#include <climits>
#include <type_traits>

#include "python_helpers/py_ref.h"

// The size of list when it is a list (subclasses included) whose size fits
// the engine's int count; -1 otherwise.
inline Py_ssize_t EngineListSize(PyObject *list) {
  if (list == nullptr || !PyList_Check(list)) return -1;
  const Py_ssize_t size = PyList_GET_SIZE(list);
  return size <= INT_MAX ? size : -1;
}

// Calls read(i, element) for i from 0 to count - 1, holding a reference to
// the element while it is read; a read that returns a bool stops the reading
// with false. list is a list or a tuple (what PySequence_Fast gives).
// Reading may run Python code (an element's __int__) that empties or grows a
// list: its size is looked at again before each element, elements gone by
// then are not read, and their records keep their preset; elements added are
// not read either. The caller holds the interpreter lock.
template <class Read>
void ReadListElements(PyObject *list, Py_ssize_t count, Read &&read) {
  for (Py_ssize_t i = 0; i < count && i < PySequence_Fast_GET_SIZE(list); ++i) {
    PyRef element = PyRef::Borrow(PySequence_Fast_GET_ITEM(list, i));
    if constexpr (std::is_void_v<std::invoke_result_t<Read &, Py_ssize_t, PyObject *>>) {
      read(i, element.get());
    } else if (!read(i, element.get())) {
      return;
    }
  }
}
