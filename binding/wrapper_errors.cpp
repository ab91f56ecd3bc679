// The exceptions a wrapper raises for a refused argument or an escaping C++
// exception.
#include <climits>
#include <new>
#include <stdexcept>

#include "binding/function_table.h"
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
