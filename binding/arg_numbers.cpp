#include "binding/arg_numbers.h"

#include <cfloat>
#include <climits>
#include <optional>

namespace binding {
namespace {

// The value of an int or long within the int range; errors are cleared.
std::optional<int> ReadInt(PyObject *object) {
  long value = 0;
  if (PyInt_Check(object)) {
    value = PyInt_AS_LONG(object);
  } else if (PyLong_Check(object)) {
    value = PyLong_AsLong(object);
    if (value == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<double> ReadDouble(PyObject *object) {
  if (PyFloat_Check(object)) return PyFloat_AS_DOUBLE(object);
  if (PyInt_Check(object)) return static_cast<double>(PyInt_AS_LONG(object));
  if (PyLong_Check(object)) {
    const double value = PyLong_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return std::nullopt;
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

bool Int::Check(PyObject *object) { return ReadInt(object).has_value(); }

Outcome Int::Load(PyObject *object) { return Store(ReadInt(object)); }

bool Bool::Check(PyObject *object) {
  return object == Py_True || object == Py_False || Int::Check(object);
}

Outcome Bool::Load(PyObject *object) {
  if (object == Py_True || object == Py_False) return Store(object == Py_True);
  const std::optional<int> value = ReadInt(object);
  return Store(value ? std::optional<bool>(*value != 0) : std::nullopt);
}

bool Double::Check(PyObject *object) { return ReadDouble(object).has_value(); }

Outcome Double::Load(PyObject *object) { return Store(ReadDouble(object)); }

bool Float::Check(PyObject *object) { return Double::Check(object); }

Outcome Float::Load(PyObject *object) {
  const std::optional<double> value = ReadDouble(object);
  if (value && (*value < -FLT_MAX || *value > FLT_MAX)) return Outcome::kOutOfRange;
  return Store(value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt);
}

}  // namespace binding
