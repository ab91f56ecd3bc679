#include "binding/pointer_conversion.h"

#include "binding/pointer_object.h"
#include "callback/py_ref.h"
#include "binding/shared_type_list.h"

namespace binding {
namespace {

// Proxies may hold a proxy under "this"; far deeper nesting is a cycle.
constexpr int kMaxThisDepth = 16;

PyObject *ThisName() {
  static PyObject *name = PyString_InternFromString("this");
  return name;
}

// The pointer object `object` is or carries under "this" (a new reference),
// or null; errors of the lookup are cleared.
PyRef FindPointerObject(PyObject *object) {
  if (ThisName() == nullptr) return PyRef();
  PyRef current = PyRef::Borrow(object);
  for (int depth = 0; depth <= kMaxThisDepth; ++depth) {
    if (IsPointerObject(current.get())) return current;
    current.reset(PyObject_GetAttr(current.get(), ThisName()));
    if (!current) {
      PyErr_Clear();
      return PyRef();
    }
  }
  return PyRef();
}

// The address as the expected type, walking the chain of appended pointer
// objects; null pointer object when none matches.
PointerObject *MatchType(PyObject *found, TypeRecord *expected, void **address) {
  for (PyObject *link = found; link != nullptr && IsPointerObject(link);) {
    PointerObject *pointer = reinterpret_cast<PointerObject *>(link);
    if (pointer->ty == expected) {
      *address = pointer->ptr;
      return pointer;
    }
    if (pointer->ty != nullptr) {
      if (CastEntry *cast = FindCast(pointer->ty->name, expected)) {
        *address = CastAddress(cast, pointer->ptr);
        return pointer;
      }
    }
    link = pointer->next;
  }
  return nullptr;
}

}  // namespace

bool ConvertPointer(PyObject *object, TypeRecord *expected, void **address, bool disown) {
  if (object == Py_None) {
    *address = nullptr;
    return true;
  }
  if (expected == nullptr) return false;
  PyRef found = FindPointerObject(object);
  if (!found) return false;
  PointerObject *matched = MatchType(found.get(), expected, address);
  if (matched == nullptr) return false;
  if (disown) matched->own = 0;
  return true;
}

}  // namespace binding
