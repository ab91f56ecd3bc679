// Attaching proxy classes to type records; deleting the pointee of a collected owner.
#include "binding/class_registration.h"

#include <cstdlib>

#include "binding/shared_type_list.h"

namespace binding {
namespace {

// A destroy function is called with a pointer object as its argument unless
// it is a C function taking exactly one object, which gets the dying pointer
// object itself.
int DestroyTakesArguments(PyObject *destroy) {
  if (!PyCFunction_Check(destroy)) return 1;
  return (PyCFunction_GET_FLAGS(destroy) & METH_O) == 0;
}

// The class's raw constructor and its arguments: cls.__new__ with (cls,) for
// classes that have it, otherwise no constructor and cls itself.
bool FillConstructor(ClassData &data, PyObject *cls) {
  if (!PyClass_Check(cls)) {
    data.newraw = PyObject_GetAttrString(cls, "__new__");
    if (data.newraw == nullptr) PyErr_Clear();
  }
  if (data.newraw != nullptr) {
    data.newargs = PyTuple_Pack(1, cls);
    return data.newargs != nullptr;
  }
  Py_INCREF(cls);
  data.newargs = cls;
  return true;
}

}  // namespace

ClassData *NewClassData(PyObject *cls) {
  ClassData *data = static_cast<ClassData *>(std::calloc(1, sizeof(ClassData)));
  if (data == nullptr) {
    PyErr_NoMemory();
    return nullptr;
  }
  Py_INCREF(cls);
  data->klass = cls;
  if (!FillConstructor(*data, cls)) {
    FreeClassData(data);
    return nullptr;
  }
  data->destroy = PyObject_GetAttrString(cls, "__swig_destroy__");
  if (data->destroy == nullptr) PyErr_Clear();
  data->delargs = data->destroy != nullptr ? DestroyTakesArguments(data->destroy) : 0;
  data->implicitconv = 0;
  return data;
}

void FreeClassData(ClassData *data) {
  if (data == nullptr) return;
  Py_XDECREF(data->klass);
  Py_XDECREF(data->newraw);
  Py_XDECREF(data->newargs);
  Py_XDECREF(data->destroy);
  std::free(data);
}

bool RegisterClass(TypeRecord *type, PyObject *cls) {
  ClassData *data = NewClassData(cls);
  if (data == nullptr) return false;
  // Data the record owned before (a class registered again) goes; data it
  // merely pointed at belongs to someone else.
  ClassData *previous = type->owndata ? static_cast<ClassData *>(type->clientdata) : nullptr;
  type->clientdata = data;
  type->owndata = 1;
  FreeClassData(previous);
  return true;
}

bool RegisterClassOf(const char *mangled, PyObject *cls) {
  TypeRecord *type = FindType(mangled);
  if (type == nullptr) {
    PyErr_Format(PyExc_SystemError, "no type record for '%s'", mangled);
    return false;
  }
  return RegisterClass(type, cls);
}

}  // namespace binding
