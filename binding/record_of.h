// RecordOf<T>(): the type record in use for T *, looked up once the module
// has joined the shared list (the records in use never change afterwards).
#pragma once

#include "binding/shared_type_list.h"
#include "binding/type_names.h"

namespace binding {

template <class T>
TypeRecord *RecordOf() {
  static TypeRecord *record = nullptr;
  if (record == nullptr) record = FindType(Wrapped<T>::kType.mangled);
  return record;
}

}  // namespace binding
