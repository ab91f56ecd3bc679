// The one way the Scrivant methods read a Python tuple they are handed
// themselves (colours, regions, points, levels):
//
//   int x = 0, y = 0;                       // preset every field to 0
//   ReadTupleFields(item, "ii", &x, &y);    // parse, clear the error
//
// The tuple is parsed with PyArg_ParseTuple and the format. Whatever does not
// read (not a tuple, a wrong length, an element of the wrong type or out of
// range) is not an error of the call: the fields the parse stored keep their
// values, the others keep their preset, and no Python exception is left
// pending; null reads nothing. Returns whether the whole tuple read. The
// caller holds the interpreter lock (the parse may run Python code, e.g. an
// element's __int__).
#pragma once

#include <Python.h>

template <class... Fields>
bool ReadTupleFields(PyObject *tuple, const char *format, Fields *...fields) {
  if (tuple == nullptr) return false;
  if (PyArg_ParseTuple(tuple, format, fields...)) return true;
  PyErr_Clear();
  return false;
}
