// Rows of a module's function table. BINDING_FUNCTION(name, Wrapper) is one
// METH_VARARGS entry without a docstring whose C function runs
// Wrapper::Run(name, args); C++ exceptions become Python exceptions there.
// New<T>, Delete<T> and Register<T> are the native side of the new_,
// delete_ and swigregister functions of a class.
#pragma once

#include <Python.h>

#include "binding/class_registration.h"
#include "binding/lifetime.h"
#include "binding/results.h"
#include "binding/running_calls.h"
#include "binding/runtime_records.h"

namespace binding {

// Creates the extension module `name` with the function table `functions`
// (no docstring) and joins the shared type list with its type records.
void InitModule(const char *name, PyMethodDef *functions, ModuleRecord &types);

// Turns a C++ exception escaping a wrapper into a Python exception.
PyObject *RaiseFromCurrentException();

template <class Wrapper>
PyObject *RunGuarded(const char *function, PyObject *args) noexcept {
  try {
    return Wrapper::Run(function, args);
  } catch (...) {
    return RaiseFromCurrentException();
  }
}

template <class T>
Owned<T> New() {
  return Owned<T>{new T()};
}

// While calls run on the object, the delete waits for the last of them
// (running_calls.h; lifetime.h for an object whose lifetime counts them).
template <class T>
void Delete(T *object) {
  Lifetime *lifetime = LifetimeOf(object);
  if (lifetime != nullptr && lifetime->deleteObject != nullptr) {
    DeleteWhenNoCallRuns(lifetime);
    return;
  }
  DeleteWhenIdle(object);
}

// Attaches the proxy class `cls` to T's type record.
template <class T>
PyObject *Register(PyObject *cls) {
  if (!RegisterClassOf(Wrapped<T>::kType.mangled, cls)) return nullptr;
  Py_RETURN_NONE;
}

}  // namespace binding

#define BINDING_FUNCTION(name, ...)                              \
  PyMethodDef {                                                  \
    name,                                                        \
        [](PyObject *, PyObject *args) -> PyObject * {           \
          return ::binding::RunGuarded<__VA_ARGS__>(name, args); \
        },                                                       \
        METH_VARARGS, nullptr                                    \
  }
#define BINDING_END_OF_TABLE \
  PyMethodDef { nullptr, nullptr, 0, nullptr }
