// Number kinds: int (32-bit signed), bool, double and float.
#pragma once

#include <optional>
#include <tuple>

#include "binding/arg_kind.h"

namespace binding {

// What the number kinds share: one Python argument read into one value.
template <class T>
struct Number {
  static constexpr int kArgs = 1;
  std::tuple<T> Params() const { return {m_value}; }

 protected:
  // Keeps the value that was read; refuses when there is none.
  Outcome Store(const std::optional<T> &value) {
    if (!value) return Outcome::kRefused;
    m_value = *value;
    return Outcome::kAccepted;
  }

  T m_value{};
};

// An int or bool, or a long within the 32-bit signed range.
struct Int : Number<int> {
  static constexpr const char *kTypeName = "int";
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
};

// True or False, or anything Int accepts (true when not zero).
struct Bool : Number<bool> {
  static constexpr const char *kTypeName = "bool";
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
};

// A float (subclasses included), int or long that a double can hold.
struct Double : Number<double> {
  static constexpr const char *kTypeName = "double";
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
};

// As Double, narrowed to float; finite values beyond the float range and the
// infinities are out of range, NaN passes.
struct Float : Number<float> {
  static constexpr const char *kTypeName = "float";
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
};

}  // namespace binding
