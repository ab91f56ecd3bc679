// Rows of a module's function table. BINDING_FUNCTION(name, Wrapper) is one
// entry without a docstring whose C function runs Wrapper::Run(name, args);
// C++ exceptions become Python exceptions there. Under 2.7 it is
// METH_VARARGS (args the tuple); under Python 3 METH_FASTCALL (args the
// interpreter's array and their count), which spares each call the tuple.
// BINDING_METHOD(name, parameters, doc, Wrapper) is the row of a function
// "Class_Method" that its proxy class calls as Method: the build writes the
// method into the proxy module from the row (proxy_writer.h). New<T>,
// Delete<T> and Register<T> are the native side of the new_, delete_ and
// swigregister functions of a class.
#pragma once

#include <Python.h>

#include <cstddef>

#include "binding/class_registration.h"
#include "binding/results.h"
#include "binding/runtime_records.h"
#include "lifetime/lifetime.h"
#include "lifetime/running_calls.h"

namespace binding {

// Creates the extension module `name` with the function table `functions`
// (no docstring) and joins the shared type list with its type records.
// Answers the module (under 2.7 a borrowed reference, under Python 3 a new
// one), or null with an error set.
PyObject *InitModule(const char *name, PyMethodDef *functions, ModuleRecord &types);

// A row of a table whose functions are also methods of a proxy class.
struct FunctionRow {
  FunctionRow(PyMethodDef function) : method(function) {}  // no proxy method
  FunctionRow(PyMethodDef function, const char *parameters, const char *doc)
      : method(function), parameters(parameters), doc(doc) {}

  PyMethodDef method;
  // The proxy method's parameters after self, as Python writes them
  // ("x, y, style=_SOLID"): a default names an _Omitted marker of the proxy
  // module, and when it is passed the argument is left out of the call, so
  // that an overloaded function picks its shorter form. Null: no method.
  const char *parameters = nullptr;
  const char *doc = nullptr;  // the method's docstring, lines without indent
};

// As above for a table of rows: the module gets their function entries.
template <std::size_t N>
PyObject *InitModule(const char *name, const FunctionRow (&rows)[N], ModuleRecord &types) {
  static PyMethodDef functions[N];
  for (std::size_t i = 0; i < N; ++i) functions[i] = rows[i].method;
  return InitModule(name, functions, types);
}

// Turns a C++ exception escaping a wrapper into a Python exception.
PyObject *RaiseFromCurrentException();

#if PY_MAJOR_VERSION >= 3
// Raises the TypeError of keyword arguments given to `function`; answers null.
PyObject *RaiseKeywordsGiven(const char *function);
#endif

template <class Wrapper, class... Args>
PyObject *RunTranslatingExceptions(const char *function, Args... args) noexcept {
  try {
    return Wrapper::Run(function, args...);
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

#if PY_MAJOR_VERSION >= 3
// The table's type of C function is a METH_VARARGS one: a METH_FASTCALL
// function is stored as one, and the flags tell the interpreter which it is.
// It takes the keywords' names to refuse them as a METH_VARARGS function's
// call does, in the same words.
#define BINDING_FUNCTION(name, ...)                                                        \
  PyMethodDef {                                                                            \
    name,                                                                                  \
        reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(                        \
            +[](PyObject *, PyObject *const *args, Py_ssize_t count,                       \
                PyObject *keywords) -> PyObject * {                                        \
              if (keywords != nullptr && PyTuple_GET_SIZE(keywords) != 0) [[unlikely]] {   \
                return ::binding::RaiseKeywordsGiven(name);                                \
              }                                                                            \
              return ::binding::RunTranslatingExceptions<__VA_ARGS__>(name, args, count);  \
            })),                                                                           \
        METH_FASTCALL | METH_KEYWORDS, nullptr                                             \
  }
#else
#define BINDING_FUNCTION(name, ...)                                            \
  PyMethodDef {                                                                \
    name,                                                                      \
        [](PyObject *, PyObject *args) -> PyObject * {                         \
          return ::binding::RunTranslatingExceptions<__VA_ARGS__>(name, args); \
        },                                                                     \
        METH_VARARGS, nullptr                                                  \
  }
#endif
#define BINDING_METHOD(name, parameters, doc, ...) \
  ::binding::FunctionRow { BINDING_FUNCTION(name, __VA_ARGS__), parameters, doc }
#define BINDING_END_OF_TABLE \
  PyMethodDef { nullptr, nullptr, 0, nullptr }
