// The names by which modules of one runtime version find each other: the
// module and attribute that publish the shared type list, and the name of
// the pointer object's type. Modules built for Python 2.7 speak version 3;
// modules built for Python 3 speak version 4, whose list is a capsule under
// a name of its own.
#pragma once

#include "python_helpers/py_compat.h"

namespace binding {

#if SCRIVANT_PY3
constexpr char kListModule[] = "swig_runtime_data4";
constexpr char kListAttribute[] = "type_pointer_capsule";
constexpr char kListCapsuleName[] = "swig_runtime_data4.type_pointer_capsule";
constexpr char kPointerTypeName[] = "SwigPyObject";
#else
constexpr char kListModule[] = "swig_runtime_data3";
constexpr char kListAttribute[] = "type_pointer";
constexpr char kPointerTypeName[] = "PySwigObject";
#endif

}  // namespace binding
