// Wrapped-pointer kinds: T * from a pointer object of T's record (or one
// convertible to it), from an object carrying one under "this", or null from
// None. Wrapped<T> names the record.
#pragma once

#include <tuple>

#include "binding/arg_kind.h"
#include "binding/pointer_conversion.h"
#include "binding/record_of.h"

namespace binding {

template <class T, bool kDisown = false>
struct Ptr {
  static constexpr const char *kTypeName = Wrapped<T>::kType.str;
  static constexpr int kArgs = 1;
  static bool Check(PyObject *object) { return CanConvertPointer(object, RecordOf<T>()); }
  Outcome Load(PyObject *object) {
    void *address = nullptr;
    if (!ConvertPointer(object, RecordOf<T>(), &address, kDisown)) return Outcome::kRefused;
    m_pointer = address != nullptr ? Wrapped<T>::FromAddress(address) : nullptr;
    return Outcome::kAccepted;
  }
  std::tuple<T *> Params() const { return {m_pointer}; }

 protected:
  T *m_pointer = nullptr;
};

// The object a method is called on: as Ptr, but a null object (None) is
// refused rather than called.
template <class T>
struct Self : Ptr<T> {
  Outcome Load(PyObject *object) {
    const Outcome outcome = Ptr<T>::Load(object);
    return outcome == Outcome::kAccepted && this->m_pointer == nullptr ? Outcome::kRefused
                                                                       : outcome;
  }
};

// The object a delete_ function takes over: the matching pointer object's own
// flag is cleared; None gives null, and deleting null deletes nothing.
template <class T>
using Disowned = Ptr<T, true>;

}  // namespace binding
