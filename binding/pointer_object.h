// Pointer objects: the Python objects that carry a native address, the type
// record of the pointee and an own flag. Their Python type is named
// "PySwigObject"; objects of that name made by other modules of the process
// count as pointer objects too.
#pragma once

#include <string>

#include "binding/runtime_records.h"
#include "lifetime/lifetime.h"

namespace binding {

// The pointer objects of our modules: the shared layout, then what only our
// modules read. Other modules see the shared layout alone.
struct RuntimePointerObject {
  PointerObject shared;
  void *key;            // the address it was made with: its hash, which never changes
  Lifetime *lifetime;   // of the object it names, or null when none is known
  bool linked;          // once appended after a pointer object of its module
};

// Our pointer-object type, ready on first use; null with a Python error set
// if the interpreter refused to ready it.
PyTypeObject *PointerObjectType();

// Our pointer-object type once it is ready, else null: its objects are known
// by their type alone.
extern PyTypeObject *g_ourPointerObjectType;

inline bool IsOurPointerObject(PyObject *object) {
  return Py_TYPE(object) == g_ourPointerObjectType;
}

inline PointerObject *AsPointerObject(PyObject *object) {
  return reinterpret_cast<PointerObject *>(object);
}

// True for the pointer objects of any other module.
bool IsForeignPointerObject(PyObject *object);

// True for our pointer objects and for those of any other module.
inline bool IsPointerObject(PyObject *object) {
  return IsOurPointerObject(object) || IsForeignPointerObject(object);
}

// A new pointer object (new reference), or null with a Python error set. It
// holds a reference to `lifetime` when one is given. Every pointer object
// of ours has a type record: a null `type` is a SystemError.
PyObject *NewPointerObject(void *address, TypeRecord *type, bool own,
                           Lifetime *lifetime = nullptr);

// The lifetime that a pointer object of another of our modules carries, or
// null (none, or another runtime's pointer object).
Lifetime *ForeignCarriedLifetime(PyObject *object);

// The lifetime that a pointer object of any of our modules carries, or null.
[[gnu::always_inline]] inline Lifetime *CarriedLifetime(PyObject *object) {
  if (IsOurPointerObject(object)) return reinterpret_cast<RuntimePointerObject *>(object)->lifetime;
  return ForeignCarriedLifetime(object);
}

// Whether the object a matched pointer object names is still there, as far
// as its carried lifetime tells; true when it carries none.
[[gnu::always_inline]] inline bool CarriedObjectAlive(PyObject *object) {
  const Lifetime *lifetime = CarriedLifetime(object);
  return lifetime == nullptr || lifetime->alive.load(std::memory_order_acquire);
}

// Lets the collector see what the pointee of an owning pointer object of
// `type` refers to: visit(pointee, visit, arg) visits those references. One
// module calls it for each type whose objects can hold Python objects.
using PointeeTraverse = int (*)(void *pointee, visitproc visit, void *arg);
void SetPointeeTraverse(TypeRecord *type, PointeeTraverse traverse);

// The name a type is shown by: the first spelling of its type string.
std::string TypeDisplayName(const TypeRecord *type);

}  // namespace binding
