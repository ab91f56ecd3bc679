// Converting a Python object to the native address of an expected type, through the cast lists.
#include "binding/pointer_conversion.h"

#include <iterator>
#include <utility>

#include "binding/pointer_object.h"
#include "binding/shared_type_list.h"
#include "python_helpers/py_compat.h"
#include "python_helpers/py_ref.h"

namespace binding {
namespace {

// Proxies may hold a proxy under "this"; far deeper nesting is a cycle.
constexpr int kMaxThisDepth = 16;

// Interned on first use; the interpreter lock serialises the callers.
PyObject *g_thisName = nullptr;
inline PyObject *ThisName() {
  if (g_thisName == nullptr) [[unlikely]] g_thisName = PyText_InternFromString("this");
  return g_thisName;
}

#if SCRIVANT_PY3
// The attribute "this" of `object` (a new reference), or null with an error
// set. Python 3 gives no public way to an instance's dictionary slot that
// its managed dictionaries honour: the full lookup it is, called directly
// for a type that reads attributes the generic way (a proxy's), which
// spares the dispatch (on 3.11 about 17 of the lookup's 200 instructions).
PyObject *GetThis(PyObject *object) {
  if (Py_TYPE(object)->tp_getattro == PyObject_GenericGetAttr) {
    return PyObject_GenericGetAttr(object, ThisName());
  }
  return PyObject_GetAttr(object, ThisName());
}
#else
// Whether `type` and its bases define no attribute "this". The answers for
// the last few types asked (a call often passes proxies of two or three
// classes) are kept while each type's version tag, which the interpreter
// renews whenever the type or a base changes, stays the same. The
// interpreter lock serialises the callers.
bool TypeLacksThis(PyTypeObject *type) {
  struct Answer {
    PyTypeObject *type;
    unsigned int version;
  };
  static Answer s_lacking[4] = {};
  static unsigned int s_next = 0;
  const bool versioned = PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG);
  if (versioned) {
    for (const Answer &answer : s_lacking) {
      if (answer.type == type && answer.version == type->tp_version_tag) return true;
    }
  }
  if (_PyType_Lookup(type, ThisName()) != nullptr) return false;
  // The lookup gives the type a valid version tag when it can have one.
  if (PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) {
    s_lacking[s_next] = Answer{type, type->tp_version_tag};
    s_next = (s_next + 1) % std::size(s_lacking);
  }
  return true;
}

// The dictionary slot of an instance whose type reads attributes the generic
// way and defines no "this" of its own (the case of a proxy instance), else
// null.
PyObject **PlainInstanceDict(PyObject *object) {
  PyTypeObject *type = Py_TYPE(object);
  if (type->tp_getattro != PyObject_GenericGetAttr || !TypeLacksThis(type)) return nullptr;
  // An instance of a class made in Python keeps its dictionary at a fixed
  // offset; other layouts are left to the interpreter.
  return type->tp_dictoffset > 0
             ? reinterpret_cast<PyObject **>(reinterpret_cast<char *>(object) + type->tp_dictoffset)
             : _PyObject_GetDictPtr(object);
}

// The attribute "this" of `object` (a new reference), or null with an error
// set. A proxy instance keeps it in its own dictionary: when its type reads
// attributes the generic way and defines no "this" of its own, the
// dictionary's entry is the attribute, found without the full lookup.
[[gnu::always_inline]] inline PyObject *GetThis(PyObject *object) {
  PyObject **dict = PlainInstanceDict(object);
  if (dict != nullptr && *dict != nullptr) {
    if (PyObject *value = PyDict_GetItem(*dict, ThisName())) {
      Py_INCREF(value);
      return value;
    }
  }
  return PyObject_GetAttr(object, ThisName());
}
#endif

// Sets `holder` to the first pointer object along the chain of "this" that
// starts at `current`, the attribute "this" of an object that is not a
// pointer object itself (a new reference, or null with an error set); false
// when there is none. Errors of the lookup are cleared.
bool FindCarriedPointerObject(PyRef current, PyRef *holder) {
  for (int depth = 0; current && depth < kMaxThisDepth; ++depth) {
    if (IsPointerObject(current.get())) {
      *holder = std::move(current);
      return true;
    }
    current.reset(GetThis(current.get()));
  }
  PyErr_Clear();
  return false;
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

// Matches from the pointer object that `holder` holds, along its chain;
// `holder` then holds the one that matched.
bool MatchHeld(TypeRecord *expected, PointerMatch *match, PyRef *holder) {
  PyObject *found = holder->get();
  void *address = nullptr;
  PointerObject *pointer = MatchType(found, expected, &address);
  if (pointer == nullptr) return false;
  PyObject *source = reinterpret_cast<PyObject *>(pointer);
  // The new reference is taken before the one to the chain's head goes.
  if (source != found) *holder = PyRef::Borrow(source);
  match->source = pointer;
  match->address = address;
  match->lifetime = CarriedLifetime(source);
  return true;
}

// An object that carries a pointer object under "this". The common case, a
// proxy whose "this" is one of our pointer objects of the record, is taken
// at once; any other goes on from the "this" it found.
bool MatchCarried(PyObject *object, TypeRecord *expected, PointerMatch *match, PyRef *holder) {
  if (ThisName() == nullptr) return false;
  PyObject *self = GetThis(object);
  if (self != nullptr && IsOurPointerObject(self)) [[likely]] {
    holder->reset(self);
    RuntimePointerObject *pointer = reinterpret_cast<RuntimePointerObject *>(self);
    if (pointer->shared.ty == expected) [[likely]] {
      *match = PointerMatch{&pointer->shared, pointer->shared.ptr, pointer->lifetime};
      return true;
    }
    return MatchHeld(expected, match, holder);
  }
  return FindCarriedPointerObject(PyRef(self), holder) && MatchHeld(expected, match, holder);
}

}  // namespace

bool MatchOurPointerChain(PyObject *object, TypeRecord *expected, PointerMatch *match,
                          PyRef *holder) {
  if (expected == nullptr) return false;
  *holder = PyRef::Borrow(object);
  return MatchHeld(expected, match, holder);
}

bool MatchOtherPointer(PyObject *object, TypeRecord *expected, PointerMatch *match,
                       PyRef *holder) {
  if (object == Py_None) {
    *match = PointerMatch{nullptr, nullptr, nullptr};
    holder->reset();
    return true;
  }
  if (expected == nullptr) return false;
  // A pointer object never has a type made in Python.
  if (!PyType_HasFeature(Py_TYPE(object), Py_TPFLAGS_HEAPTYPE) &&
      IsForeignPointerObject(object)) {
    *holder = PyRef::Borrow(object);
    return MatchHeld(expected, match, holder);
  }
  return MatchCarried(object, expected, match, holder);
}

bool ConvertPointer(PyObject *object, TypeRecord *expected, void **address) {
  PyRef holder;
  return MatchPointer(object, expected, &holder, false,
                      [address](PointerObject *, void *matched, Lifetime *) {
                        *address = matched;
                        return true;
                      });
}

}  // namespace binding
