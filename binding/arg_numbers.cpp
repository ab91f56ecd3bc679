// Loading the number kinds: Python ints, longs, bools and floats as C numbers, with range checks.
#include "binding/arg_numbers.h"

namespace binding {

bool ReadIntSlow(PyObject *object, int *value) {
  long number = 0;
  if (PyInt_Check(object)) {
    number = PyInt_AS_LONG(object);
  } else if (PyLong_Check(object)) {
    // Overflow is reported through the flag, not as an exception.
    int overflow = 0;
    number = PyLong_AsLongAndOverflow(object, &overflow);
    if (overflow != 0) return false;
    if (number == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
  } else {
    return false;
  }
  if (number < INT_MIN || number > INT_MAX) return false;
  *value = static_cast<int>(number);
  return true;
}

bool ReadDoubleSlow(PyObject *object, double *value) {
  if (PyFloat_Check(object)) {
    *value = PyFloat_AS_DOUBLE(object);
  } else if (PyInt_Check(object)) {
    *value = static_cast<double>(PyInt_AS_LONG(object));
  } else if (PyLong_Check(object)) {
    const double number = PyLong_AsDouble(object);
    if (number == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    *value = number;
  } else {
    return false;
  }
  return true;
}

}  // namespace binding
