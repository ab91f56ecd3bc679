// What every argument kind shares. A kind converts one Python argument into
// the parameters of a native call:
//   kTypeName  the type named in its refusal message
//   kArgs      Python arguments it consumes (0 for a default value)
//   Load(obj)  converts for use, returning an Outcome; never leaves an error
//   Check(obj) (kinds used by overloads) whether Load would accept, looking
//              only: nothing is converted, copied or raised
//   Params()   a tuple of the native parameters it supplies
// A kind object lives for one call and owns whatever it made for it.
#pragma once

#include <Python.h>

#include <tuple>

namespace binding {

enum class Outcome {
  kAccepted,
  kRefused,          // TypeError with the argument's message
  kOutOfRange,       // OverflowError with the argument's message
  kUnicodeExpected,  // TypeError "Unicode string expected"
  kTooLong,          // OverflowError: a text whose length an int cannot hold
};

// A parameter that the shorter form of an overloaded function leaves out: the
// method receives `kValue` and no Python argument is consumed.
template <auto kValue>
struct Default {
  static constexpr const char *kTypeName = "";
  static constexpr int kArgs = 0;
  std::tuple<decltype(kValue)> Params() const { return {kValue}; }
};

// Any Python object, passed as a borrowed reference; never refused.
struct Object {
  static constexpr const char *kTypeName = "PyObject *";
  static constexpr int kArgs = 1;
  static bool Check(PyObject *) { return true; }
  Outcome Load(PyObject *object) {
    m_object = object;
    return Outcome::kAccepted;
  }
  std::tuple<PyObject *> Params() const { return {m_object}; }

 private:
  PyObject *m_object = nullptr;
};

}  // namespace binding
