// Wrapped-pointer conversion: a Python object to the native address of an
// expected type. None gives null; a pointer object gives its address when its
// type is the expected one or is listed as convertible to it; any other
// object is looked at through its attribute "this".
#pragma once

#include "binding/pointer_object.h"
#include "binding/runtime_records.h"
#include "lifetime/lifetime.h"
#include "python_helpers/py_ref.h"

namespace binding {

// What an argument converted to, as the out-of-line cases fill it in.
struct PointerMatch {
  PointerObject *source;  // the pointer object that matched; null for None
  void *address;          // as the expected type
  Lifetime *lifetime;     // that the source carries; null when none is known
};

// The cases MatchPointer leaves, out of line; `holder` receives a reference
// to the source (empty for None). Neither leaves a Python error.
// One of our own pointer objects of another record: its chain and the cast
// lists.
bool MatchOurPointerChain(PyObject *object, TypeRecord *expected, PointerMatch *match,
                          PyRef *holder);
// Any object but our own pointer objects: None, other modules' pointer
// objects, objects carrying a pointer object under "this".
bool MatchOtherPointer(PyObject *object, TypeRecord *expected, PointerMatch *match,
                       PyRef *holder);

// What `object` converts to as a pointer of the expected record: take's
// answer, called with the pointer object that matched (null for None), the
// address as the expected type and the lifetime the pointer object carries
// (null when none is known); `refused` when it does not convert. `holder`
// keeps the source alive when it may not be `object` itself. An unknown
// record (null) admits None only. The common case, one of our own pointer
// objects of the record, is decided here; every other is looked at once,
// out of line.
template <class Result, class Take>
[[gnu::always_inline]] inline Result MatchPointer(PyObject *object, TypeRecord *expected,
                                                  PyRef *holder, Result refused, Take &&take) {
  PointerMatch match;  // set by whichever out-of-line case matches
  if (IsOurPointerObject(object)) [[likely]] {
    RuntimePointerObject *pointer = reinterpret_cast<RuntimePointerObject *>(object);
    // Our pointer objects always have a record (NewPointerObject), so that
    // an unknown one (null) goes the long way, which refuses it.
    if (pointer->shared.ty == expected) [[likely]] {
      return take(&pointer->shared, pointer->shared.ptr, pointer->lifetime);
    }
    if (!MatchOurPointerChain(object, expected, &match, holder)) [[unlikely]] return refused;
  } else if (!MatchOtherPointer(object, expected, &match, holder)) [[unlikely]] {
    return refused;
  }
  return take(match.source, match.address, match.lifetime);
}

// True with *address set when `object` converts; changes nothing else.
bool ConvertPointer(PyObject *object, TypeRecord *expected, void **address);

}  // namespace binding
