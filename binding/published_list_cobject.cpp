// The shared type list of runtime version 3 (Python 2.7): a PyCObject.
#include "binding/runtime_version.h"

#if !SCRIVANT_PY3

#include "binding/shared_type_list.h"

namespace binding {

ModuleRecord *ListedHead() {
  void *head =
      PyCObject_Import(const_cast<char *>(kListModule), const_cast<char *>(kListAttribute));
  if (PyErr_Occurred()) {
    PyErr_Clear();
    return nullptr;
  }
  return static_cast<ModuleRecord *>(head);
}

void PublishList(ModuleRecord &head) {
  static PyMethodDef noMethods[] = {{nullptr, nullptr, 0, nullptr}};
  PyObject *listModule = Py_InitModule(kListModule, noMethods);  // borrowed
  PyObject *pointer = PyCObject_FromVoidPtr(&head, DestroySharedList);
  // PyModule_AddObject takes the reference only when it succeeds.
  if (listModule == nullptr || pointer == nullptr ||
      PyModule_AddObject(listModule, kListAttribute, pointer) != 0) {
    Py_XDECREF(pointer);
    PyErr_Clear();
  }
}

}  // namespace binding

#endif
