// Number kinds: int (32-bit signed), bool, double and float.
#pragma once

#include <tuple>

#include "binding/arg_kind.h"

namespace binding {

// An int or bool, or a long within the 32-bit signed range.
struct Int {
  static constexpr const char *kTypeName = "int";
  static constexpr int kArgs = 1;
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
  std::tuple<int> Params() const { return {m_value}; }

 private:
  int m_value = 0;
};

// True or False, or anything Int accepts (true when not zero).
struct Bool {
  static constexpr const char *kTypeName = "bool";
  static constexpr int kArgs = 1;
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
  std::tuple<bool> Params() const { return {m_value}; }

 private:
  bool m_value = false;
};

// A float (subclasses included), int or long that a double can hold.
struct Double {
  static constexpr const char *kTypeName = "double";
  static constexpr int kArgs = 1;
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
  std::tuple<double> Params() const { return {m_value}; }

 private:
  double m_value = 0.0;
};

// As Double, narrowed to float; finite values beyond the float range and the
// infinities are out of range, NaN passes.
struct Float {
  static constexpr const char *kTypeName = "float";
  static constexpr int kArgs = 1;
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
  std::tuple<float> Params() const { return {m_value}; }

 private:
  float m_value = 0.0f;
};

}  // namespace binding
