// Pointer objects: the Python objects that carry a native address, the type
// record of the pointee and an own flag. Their Python type is named
// "PySwigObject"; objects of that name made by other modules of the process
// count as pointer objects too.
#pragma once

#include <string>

#include "binding/runtime_records.h"

namespace binding {

// Our pointer-object type, ready on first use; null with a Python error set
// if the interpreter refused to ready it.
PyTypeObject *PointerObjectType();

// Our pointer-object type once it is ready, else null: its objects are known
// by their type alone.
extern PyTypeObject *g_ownPointerObjectType;

inline bool IsOwnPointerObject(PyObject *object) {
  return Py_TYPE(object) == g_ownPointerObjectType;
}

inline PointerObject *AsPointerObject(PyObject *object) {
  return reinterpret_cast<PointerObject *>(object);
}

// True for our pointer objects and for those of any other module.
bool IsPointerObject(PyObject *object);

// A new pointer object (new reference), or null with a Python error set.
PyObject *NewPointerObject(void *address, TypeRecord *type, bool own);

// The name a type is shown by: the first spelling of its type string.
std::string TypeDisplayName(const TypeRecord *type);

}  // namespace binding
