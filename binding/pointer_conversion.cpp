#include "binding/pointer_conversion.h"

#include "binding/pointer_object.h"
#include "binding/shared_type_list.h"
#include "callback/py_ref.h"

namespace binding {
namespace {

// Proxies may hold a proxy under "this"; far deeper nesting is a cycle.
constexpr int kMaxThisDepth = 16;

PyObject *ThisName() {
  static PyObject *name = PyString_InternFromString("this");
  return name;
}

// Whether `type` and its bases define no attribute "this". The answer for the
// last type asked is kept while the type's version tag, which the
// interpreter renews whenever the type or a base changes, stays the same.
bool TypeLacksThis(PyTypeObject *type) {
  static PyTypeObject *s_lastType = nullptr;
  static unsigned int s_lastVersion = 0;
  const bool versioned = PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG);
  if (versioned && type == s_lastType && type->tp_version_tag == s_lastVersion) return true;
  if (_PyType_Lookup(type, ThisName()) != nullptr) return false;
  if (PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) {
    s_lastType = type;
    s_lastVersion = type->tp_version_tag;
  }
  return true;
}

// The attribute "this" of `object` (a new reference), or null with an error
// set. A proxy instance keeps it in its own dictionary: when its type reads
// attributes the generic way and defines no "this" of its own, the
// dictionary's entry is the attribute, found without the full lookup.
PyObject *GetThis(PyObject *object) {
  PyTypeObject *type = Py_TYPE(object);
  if (type->tp_getattro == PyObject_GenericGetAttr && TypeLacksThis(type)) {
    PyObject **dict = _PyObject_GetDictPtr(object);
    if (dict != nullptr && *dict != nullptr) {
      if (PyObject *value = PyDict_GetItem(*dict, ThisName())) {
        Py_INCREF(value);
        return value;
      }
    }
  }
  return PyObject_GetAttr(object, ThisName());
}

// The pointer object that `object`, not one itself, carries under "this",
// perhaps through further objects that carry it (a new reference), or null;
// errors of the lookup are cleared.
PyRef FindCarriedPointerObject(PyObject *object) {
  if (ThisName() == nullptr) return PyRef();
  PyRef current(GetThis(object));
  for (int depth = 0; current && depth < kMaxThisDepth; ++depth) {
    if (IsPointerObject(current.get())) return current;
    current.reset(GetThis(current.get()));
  }
  PyErr_Clear();
  return PyRef();
}

// The address as the expected type, walking from the pointer object `found`
// along the chain of appended ones; null pointer object when none matches.
// append() can close the chain into a ring: a second walker at half speed
// meets the first once it has gone round, and the walk ends there.
PointerObject *MatchType(PyObject *found, TypeRecord *expected, void **address) {
  PyObject *halfSpeed = found;
  bool moveHalfSpeed = false;
  for (PyObject *link = found; link != nullptr;) {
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
    if (link != nullptr && !IsPointerObject(link)) break;
    if (moveHalfSpeed) halfSpeed = reinterpret_cast<PointerObject *>(halfSpeed)->next;
    moveHalfSpeed = !moveHalfSpeed;
    if (link == halfSpeed) break;
  }
  return nullptr;
}

}  // namespace

bool ConvertPointer(PyObject *object, TypeRecord *expected, void **address, bool disown,
                    PyRef *matched) {
  if (object == Py_None) {
    *address = nullptr;
    if (matched != nullptr) matched->reset();
    return true;
  }
  if (expected == nullptr) return false;
  auto match = [&](PyObject *found) {
    PointerObject *pointer = MatchType(found, expected, address);
    if (pointer == nullptr) return false;
    if (disown) pointer->own = 0;
    if (matched != nullptr) *matched = PyRef::Borrow(reinterpret_cast<PyObject *>(pointer));
    return true;
  };
  // A pointer object given as it is needs no reference of its own: the
  // caller's arguments keep it alive.
  if (IsPointerObject(object)) return match(object);
  PyRef found = FindCarriedPointerObject(object);
  return found && match(found.get());
}

}  // namespace binding
