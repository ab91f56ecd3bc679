// The (x, y, value) tuples of the point lists that the mask methods return.
#pragma once

#include <Python.h>

// A tuple of the three ints, taking over the caller's references to them;
// null with the error set when one of them is null or the tuple cannot be
// made (the references are then dropped). A tuple of ints can never be part
// of a reference cycle, so it is taken off the cyclic collector's lists at
// once: a list of many thousands of them then costs a collection that runs
// while it grows nothing. The interpreter untracks such tuples itself, but
// only when a collection first walks them.
inline PyObject *IntTriple(PyObject *x, PyObject *y, PyObject *value) {
  PyObject *tuple = x != nullptr && y != nullptr && value != nullptr ? PyTuple_New(3) : nullptr;
  if (tuple == nullptr) {
    Py_XDECREF(x);
    Py_XDECREF(y);
    Py_XDECREF(value);
    return nullptr;
  }
  PyTuple_SET_ITEM(tuple, 0, x);
  PyTuple_SET_ITEM(tuple, 1, y);
  PyTuple_SET_ITEM(tuple, 2, value);
  PyObject_GC_UnTrack(tuple);
  return tuple;
}
