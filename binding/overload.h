// Overloaded<Forms...>: a function with several forms (Calls), shorter first.
// The first form whose argument count equals the number of arguments and
// whose tests all pass runs as an ordinary wrapper; when none applies,
// NotImplementedError is raised naming the prototype of each form, made from
// its kinds' type names. The arguments come as a tuple (2.7) or as an array
// and their count (Python 3's METH_FASTCALL); the forms are tried alike.
#pragma once

#include <Python.h>

#include <initializer_list>
#include <string>

namespace binding {

// Raises the NotImplementedError of `function` ("Class_Method") whose forms,
// shorter first, take the native parameters `parameterTypes`.
void RaiseNoFormFits(const char *function, std::initializer_list<std::string> parameterTypes);

template <class... Forms>
struct Overloaded {
  static PyObject *Run(const char *function, PyObject *args) {
    if (PyTuple_Check(args)) {
      // The tuple's own size: a subclass may answer len() its own way, but
      // its items are read as a tuple's.
      const Py_ssize_t count = PyTuple_GET_SIZE(args);
      PyObject *result = nullptr;
      const bool ran = (TryForm<Forms>(function, args, count, &result) || ...);
      if (ran) return result;
    }
    RaiseNoFormFits(function, {Forms::ParameterTypes()...});
    return nullptr;
  }

#if PY_MAJOR_VERSION >= 3
  static PyObject *Run(const char *function, PyObject *const *args, Py_ssize_t count) {
    PyObject *result = nullptr;
    const bool ran = (TryForm<Forms>(function, args, count, &result) || ...);
    if (ran) return result;
    RaiseNoFormFits(function, {Forms::ParameterTypes()...});
    return nullptr;
  }
#endif

 private:
  template <class Form>
  static bool TryForm(const char *function, PyObject *args, Py_ssize_t count, PyObject **result) {
    if (count != Form::kCount || !Form::Matches(args)) return false;
    *result = Form::Run(function, args);
    return true;
  }
#if PY_MAJOR_VERSION >= 3
  template <class Form>
  static bool TryForm(const char *function, PyObject *const *args, Py_ssize_t count,
                      PyObject **result) {
    if (count != Form::kCount || !Form::Matches(args)) return false;
    *result = Form::Run(function, args, count);
    return true;
  }
#endif
};

}  // namespace binding
