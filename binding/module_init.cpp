// What every extension module built on the runtime does when it is imported.
#include "binding/function_table.h"
#include "binding/shared_type_list.h"

namespace binding {

void InitModule(const char *name, PyMethodDef *functions, ModuleRecord &types) {
  if (Py_InitModule4(name, functions, nullptr, nullptr, PYTHON_API_VERSION) == nullptr) return;
  JoinSharedTypeList(types);
}

}  // namespace binding
