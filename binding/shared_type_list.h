// The process-wide list of type records that every module built on binding
// runtime version 3 joins: published as the attribute "type_pointer" (a
// PyCObject holding the first module record) of the module
// "swig_runtime_data3"; under Python 3, version 4's list is the capsule
// "swig_runtime_data4.type_pointer_capsule", the attribute
// "type_pointer_capsule" of "swig_runtime_data4". One record serves each
// mangled name in the process.
#pragma once

#include "binding/runtime_records.h"

namespace binding {

// Links `module` into the shared list, creating the list when the process has
// none, and makes each of its records the one already listed under the same
// mangled name, if any. Joining again changes nothing. Remembers `module` as
// the module whose records this module's conversions use. The caller holds
// the interpreter lock.
void JoinSharedTypeList(ModuleRecord &module);

// The record in use for a mangled name: this module's first, then those of
// the other modules in the list; null when none is known.
TypeRecord *FindType(const char *mangled);

// The entry of `type`'s cast list for a record named `mangled`, moved to the
// front of the list on a hit (lookups of the same type are then quick); null
// when that type does not convert to `type`.
CastEntry *FindCast(const char *mangled, TypeRecord *type);

// The address, as `cast`'s target type, of `address` of the entry's type.
inline void *CastAddress(const CastEntry *cast, void *address) {
#if SCRIVANT_PY3
  // Our modules hand over no new objects: what the converter says of the
  // memory it made is not used.
  int newMemory = 0;
  return cast->converter != nullptr ? cast->converter(address, &newMemory) : address;
#else
  return cast->converter != nullptr ? cast->converter(address) : address;
#endif
}

// Frees, at interpreter end, the class data owned by the records of every
// module in the list whose first module record is `head`.
void DestroySharedList(void *head);

// The first module record of the published list, or null when there is none;
// a failed lookup is not an error and leaves none.
ModuleRecord *ListedHead();

// Publishes the list whose first module record is `head`, with
// DestroySharedList run when the interpreter drops it. Without a published
// list a module keeps its records to itself: a failure leaves no error.
void PublishList(ModuleRecord &head);

}  // namespace binding
