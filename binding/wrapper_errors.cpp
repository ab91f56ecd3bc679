// The exceptions a wrapper raises for a refused argument, an overloaded
// function that no form fits, or an escaping C++ exception.
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>

#include "binding/function_table.h"
#include "binding/overload.h"
#include "binding/wrapper.h"

namespace binding {

void RaiseRefusal(Outcome outcome, const char *function, int parameter, const char *typeName) {
  if (outcome == Outcome::kUnicodeExpected) {
    PyErr_SetString(PyExc_TypeError, "Unicode string expected");
    return;
  }
  if (outcome == Outcome::kTooLong) {
    PyErr_Format(PyExc_OverflowError,
                 "in method '%s', argument %d of type '%s': longer than %d bytes", function,
                 parameter, typeName, INT_MAX);
    return;
  }
  PyObject *type = outcome == Outcome::kOutOfRange ? PyExc_OverflowError : PyExc_TypeError;
  PyErr_Format(type, "in method '%s', argument %d of type '%s'", function, parameter, typeName);
}

#if PY_MAJOR_VERSION >= 3
PyObject *RaiseArgumentCount(const char *function, PyObject *const *args, Py_ssize_t count,
                             Py_ssize_t expected) {
  // The interpreter's unpacking of the same arguments as a tuple says what
  // METH_VARARGS would have said. The counts differ, so it raises before it
  // would store any item: it is given nowhere to store them.
  PyObject *tuple = PyTuple_New(count);
  if (tuple == nullptr) return nullptr;
  for (Py_ssize_t i = 0; i < count; ++i) {
    Py_INCREF(args[i]);
    PyTuple_SET_ITEM(tuple, i, args[i]);
  }
  PyArg_UnpackTuple(tuple, function, expected, expected);
  Py_DECREF(tuple);
  return nullptr;
}

PyObject *RaiseKeywordsGiven(const char *function) {
  PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", function);
  return nullptr;
}
#endif

std::string JoinPrototypeParts(std::initializer_list<const char *> parts) {
  std::string joined;
  for (const char *part : parts) {
    if (*part == '\0') continue;
    if (!joined.empty()) joined += ',';
    joined += part;
  }
  return joined;
}

void RaiseNoFormFits(const char *function, std::initializer_list<std::string> parameterTypes) {
  const char *separator = std::strchr(function, '_');
  const char *method = separator != nullptr ? separator + 1 : function;
  std::string text = std::string("Wrong number of arguments for overloaded function '") + function +
                     "'.\n  Possible C/C++ prototypes are:\n";
  for (auto form = std::rbegin(parameterTypes); form != std::rend(parameterTypes); ++form)
    text += std::string("    ") + method + "(" + *form + ")\n";
  PyErr_SetString(PyExc_NotImplementedError, text.c_str());
}

PyObject *RaiseFromCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    PyErr_NoMemory();
  } catch (const std::exception &error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
  }
  return nullptr;
}

}  // namespace binding
