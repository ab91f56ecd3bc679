// Wrapped-pointer conversion: a Python object to the native address of an
// expected type. None gives null; a pointer object gives its address when its
// type is the expected one or is listed as convertible to it; any other
// object is looked at through its attribute "this".
#pragma once

#include "binding/runtime_records.h"
#include "python_helpers/py_ref.h"

namespace binding {

// True with *address set when `object` converts; with `disown`, the own flag
// of the pointer object that matched is cleared; with `matched`, it receives
// a reference to that pointer object (empty for None). Never leaves a Python
// error. An unknown expected type (null) admits None only.
bool ConvertPointer(PyObject *object, TypeRecord *expected, void **address, bool disown = false,
                    PyRef *matched = nullptr);

// The common case of an object that carries a pointer object, decided
// without a Python call: a proxy instance whose own dictionary holds, under
// "this", one of our pointer objects of the expected record, which is what
// ConvertPointer would match (a borrowed pointer); else null.
PointerObject *CarriedOurPointer(PyObject *object, TypeRecord *expected);

// Whether ConvertPointer would succeed; changes nothing.
inline bool CanConvertPointer(PyObject *object, TypeRecord *expected) {
  void *unused = nullptr;
  return ConvertPointer(object, expected, &unused);
}

}  // namespace binding
