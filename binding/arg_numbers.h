// Number kinds: int (32-bit signed), bool, double and float.
//
// The kinds are read on every call, so the common case of each (an int
// object, a float object, True or False) is decided inline without an
// exception and, but for one call that reads a Python 3 int's value, without
// a call into the interpreter; every other object goes the general way
// (arg_numbers.cpp), which would answer for the common cases as the inline
// test does.
#pragma once

#include "python_helpers/py_compat.h"

#include <cfloat>
#include <climits>
#include <tuple>

#include "binding/arg_kind.h"

namespace binding {

// The general readers: true with *value set when the object reads; never
// leave a Python error.
bool ReadIntSlow(PyObject *object, int *value);
bool ReadDoubleSlow(PyObject *object, double *value);

// An int or long within the int range.
[[gnu::always_inline]] inline bool ReadInt(PyObject *object, int *value) {
  long number = 0;
  if (PyCompat_ReadExactInt(object, &number)) {
    if (static_cast<int>(number) != number) return false;  // beyond the int range
    *value = static_cast<int>(number);
    return true;
  }
  return ReadIntSlow(object, value);
}

// A float (subclasses included), int or long that a double can hold.
[[gnu::always_inline]] inline bool ReadDouble(PyObject *object, double *value) {
  if (PyFloat_CheckExact(object)) {
    *value = PyFloat_AS_DOUBLE(object);
    return true;
  }
  return ReadDoubleSlow(object, value);
}

// What the number kinds share: one Python argument read into one value.
// The value is set by a Load that accepts, before anything reads it; the
// constructor is provided so that the wrapper's tuple of kinds does not
// zero it first.
template <class T>
struct Number {
  static constexpr int kArgs = 1;
  Number() {}
  std::tuple<T> Params() const { return {m_value}; }

 protected:
  static Outcome AcceptedIf(bool read) { return read ? Outcome::kAccepted : Outcome::kRefused; }

  T m_value;
};

// An int or bool, or a long within the 32-bit signed range.
struct Int : Number<int> {
  static constexpr const char *kTypeName = "int";
  static bool Check(PyObject *object) {
    int unused = 0;
    return ReadInt(object, &unused);
  }
  [[gnu::always_inline]] Outcome Load(PyObject *object) {
    return AcceptedIf(ReadInt(object, &m_value));
  }
};

// True or False, or anything Int accepts (true when not zero).
struct Bool : Number<bool> {
  static constexpr const char *kTypeName = "bool";
  static bool Check(PyObject *object) {
    return object == Py_True || object == Py_False || Int::Check(object);
  }
  Outcome Load(PyObject *object) {
    if (object == Py_True || object == Py_False) {
      m_value = object == Py_True;
      return Outcome::kAccepted;
    }
    int value = 0;
    if (!ReadInt(object, &value)) return Outcome::kRefused;
    m_value = value != 0;
    return Outcome::kAccepted;
  }
};

// A float (subclasses included), int or long that a double can hold.
struct Double : Number<double> {
  static constexpr const char *kTypeName = "double";
  static bool Check(PyObject *object) {
    double unused = 0;
    return ReadDouble(object, &unused);
  }
  Outcome Load(PyObject *object) { return AcceptedIf(ReadDouble(object, &m_value)); }
};

// As Double, narrowed to float; finite values beyond the float range and the
// infinities are out of range, NaN passes.
struct Float : Number<float> {
  static constexpr const char *kTypeName = "float";
  static bool Check(PyObject *object) { return Double::Check(object); }
  Outcome Load(PyObject *object) {
    double value = 0;
    if (!ReadDouble(object, &value)) return Outcome::kRefused;
    if (value < -FLT_MAX || value > FLT_MAX) return Outcome::kOutOfRange;
    m_value = static_cast<float>(value);
    return Outcome::kAccepted;
  }
};

}  // namespace binding
