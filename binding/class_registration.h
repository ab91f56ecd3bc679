// Class registration: the Python class data attached to a type record, which
// tells a collected owning pointer object how to delete its pointee.
#pragma once

#include "binding/runtime_records.h"

namespace binding {

// New class data for `cls` (malloc'ed, holding new references), or null with
// a Python error set. The destroy function is cls.__swig_destroy__ when cls
// has one; a failed lookup is cleared and leaves it out.
ClassData *NewClassData(PyObject *cls);
// Drops the references `data` holds and frees it.
void FreeClassData(ClassData *data);

// Attaches class data for `cls` to `type`, which then owns it. False with a
// Python error set when the data cannot be made.
bool RegisterClass(TypeRecord *type, PyObject *cls);
// The same for the record in use for a mangled name.
bool RegisterClassOf(const char *mangled, PyObject *cls);

}  // namespace binding
