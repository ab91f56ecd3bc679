// _CallFloor: the cheapest calls an extension can offer, the floor against
// which the wrappers are measured. All return the int 0 without looking at
// their arguments:
//   call(x)         METH_VARARGS, unpacks exactly one argument as a wrapper does;
//   call_o(x)       METH_O, the interpreter hands over the argument directly;
//   call_any(...)   METH_VARARGS, looks at none of its arguments: what the
//                   interpreter alone spends on a call with those arguments;
//   call_fast(...)  (Python 3) the same as METH_FASTCALL | METH_KEYWORDS,
//                   the arguments handed over as an array, the convention
//                   of the module's wrappers there;
// and one that does a wrapper's work apart from the call:
//   copy_and_wipe(s) METH_O, copies a byte string's bytes with a terminator
//                   into a buffer of its own (on the stack up to 256 bytes),
//                   wipes and frees it, as a wrapper's private copy of a
//                   buffer argument is made and dropped.
#include <Python.h>
#include <strings.h>

#include <cstring>
#include <memory>

#include "python_helpers/py_compat.h"

namespace {

PyObject *Call(PyObject *, PyObject *args) {
  PyObject *argument = nullptr;
  if (!PyArg_UnpackTuple(args, "call", 1, 1, &argument)) return nullptr;
  return PyInt_FromLong(0);
}

PyObject *CallO(PyObject *, PyObject *) { return PyInt_FromLong(0); }

PyObject *CallAny(PyObject *, PyObject *) { return PyInt_FromLong(0); }

#if SCRIVANT_PY3
PyObject *CallFast(PyObject *, PyObject *const *, Py_ssize_t, PyObject *) {
  return PyInt_FromLong(0);
}
#endif

PyObject *CopyAndWipe(PyObject *, PyObject *text) {
  char *bytes = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(text, &bytes, &size) < 0) return nullptr;
  const std::size_t copySize = static_cast<std::size_t>(size) + 1;
  char small[256];
  std::unique_ptr<char[]> large;
  char *copy = small;
  if (copySize > sizeof small) {
    large.reset(new char[copySize]);
    copy = large.get();
  }
  std::memcpy(copy, bytes, static_cast<std::size_t>(size));
  copy[static_cast<std::size_t>(size)] = '\0';
  explicit_bzero(copy, copySize);
  return PyInt_FromLong(0);
}

PyMethodDef g_methods[] = {
    {"call", Call, METH_VARARGS, nullptr},
    {"call_o", CallO, METH_O, nullptr},
    {"call_any", CallAny, METH_VARARGS, nullptr},
#if SCRIVANT_PY3
    {"call_fast", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(CallFast)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
#endif
    {"copy_and_wipe", CopyAndWipe, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PY_MODULE_INIT(_CallFloor) { PY_MODULE_RETURN(PY_CREATE_MODULE("_CallFloor", g_methods, nullptr)); }
