// The records that every module of the process built on binding runtime
// version 3 shares: type records with their cast lists, module records
// forming a circular list, the Python class data attached to a type record,
// and the pointer object. Field order is binary layout: records made by other
// version-3 modules are read and linked as they are, and ours are read by
// them, so nothing here may be reordered, resized or inserted. Modules built
// for Python 3 speak version 4, which differs in two places: a converter's
// second argument and the class data's last field.
#pragma once

#include "python_helpers/py_compat.h"

#include <cstddef>

namespace binding {

struct TypeRecord;

// Converts an address of the cast entry's type into one of the owning record's
// type; null means the address stays as it is. Version 4 adds a flag the
// converter sets when it made new memory.
#if SCRIVANT_PY3
using CastConverter = void *(*)(void *address, int *newMemory);
#else
using CastConverter = void *(*)(void *address);
#endif
// Finds the most derived record of an object; unused by our modules.
using DynamicCast = TypeRecord *(*)(void **address);

// One type that converts into the record whose list holds the entry.
struct CastEntry {
  TypeRecord *type;
  CastConverter converter;
  CastEntry *next;
  CastEntry *prev;
};

struct TypeRecord {
  const char *name;  // mangled name, e.g. "_p_Scrivant"; the key of the list
  const char *str;   // the type's spellings joined by '|', e.g. "char *|TCHAR *"
  DynamicCast dcast;
  CastEntry *cast;   // types that convert into this one, itself included
  void *clientdata;  // ClassData * once a Python class is registered
  int owndata;       // the record owns clientdata and frees it at interpreter end
};

struct ModuleRecord {
  TypeRecord **types;  // `size` records sorted by mangled name (plus a null)
  std::size_t size;
  ModuleRecord *next;  // the modules of the process form a circular list
  TypeRecord **type_initial;
  CastEntry **cast_initial;  // per initial type, an array ended by a null type
  void *clientdata;
};

// A Python class registered for a type record; allocated with malloc because
// whichever module created the shared list frees it.
struct ClassData {
  PyObject *klass;    // the proxy class
  PyObject *newraw;   // klass.__new__ for new-style classes, else null
  PyObject *newargs;  // (klass,) with newraw, else klass
  PyObject *destroy;  // klass.__swig_destroy__, or null
  int delargs;        // destroy takes a pointer object as an ordinary argument
  int implicitconv;
#if SCRIVANT_PY3
  PyTypeObject *pytype;  // the class's own type in builtin-type modules; null in ours
#endif
};

// The Python object that wraps a native address.
struct PointerObject {
  PyObject_HEAD void *ptr;
  TypeRecord *ty;
  int own;         // collecting the object deletes the pointee
  PyObject *next;  // a further pointer object (see append), or null
};

static_assert(sizeof(CastEntry) == 4 * sizeof(void *));
static_assert(offsetof(TypeRecord, owndata) == 5 * sizeof(void *));
static_assert(offsetof(ModuleRecord, clientdata) == 5 * sizeof(void *));
static_assert(offsetof(ClassData, delargs) == 4 * sizeof(void *));
static_assert(offsetof(PointerObject, ptr) == sizeof(PyObject));
static_assert(offsetof(PointerObject, next) == sizeof(PyObject) + 3 * sizeof(void *));

}  // namespace binding
