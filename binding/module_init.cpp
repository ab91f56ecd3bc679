// What every extension module built on the runtime does when it is imported.
#include "binding/function_table.h"
#include "binding/shared_type_list.h"

namespace binding {

PyObject *InitModule(const char *name, PyMethodDef *functions, ModuleRecord &types) {
  PyObject *module = PY_CREATE_MODULE(name, functions, nullptr);
  if (module == nullptr) return nullptr;
  JoinSharedTypeList(types);
#if PY_MAJOR_VERSION >= 3
  if (g_zero == nullptr) g_zero = PyLong_FromLong(0);
#endif
  return module;
}

}  // namespace binding
