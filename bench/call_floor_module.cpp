// _CallFloor: the cheapest calls a Python 2.7 extension can offer, the floor
// against which the wrappers are measured. Both return the int 0 without
// looking at their one argument:
//   call(x)    METH_VARARGS, unpacks exactly one argument as a wrapper does;
//   call_o(x)  METH_O, the interpreter hands over the argument directly.
#include <Python.h>

namespace {

PyObject *Call(PyObject *, PyObject *args) {
  PyObject *argument = nullptr;
  if (!PyArg_UnpackTuple(args, "call", 1, 1, &argument)) return nullptr;
  return PyInt_FromLong(0);
}

PyObject *CallO(PyObject *, PyObject *) { return PyInt_FromLong(0); }

PyMethodDef g_methods[] = {
    {"call", Call, METH_VARARGS, nullptr},
    {"call_o", CallO, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyMODINIT_FUNC init_CallFloor() {
  Py_InitModule4("_CallFloor", g_methods, nullptr, nullptr, PYTHON_API_VERSION);
}
