// The shared type list of runtime version 4 (Python 3): a capsule, named so
// that PyCapsule_Import finds it from its module and attribute.
#include "binding/runtime_version.h"

#if SCRIVANT_PY3

#include "binding/shared_type_list.h"

namespace binding {
namespace {

void DestroyListCapsule(PyObject *capsule) {
  if (void *head = PyCapsule_GetPointer(capsule, kListCapsuleName)) {
    DestroySharedList(head);
  } else {
    PyErr_Clear();
  }
}

}  // namespace

ModuleRecord *ListedHead() {
  void *head = PyCapsule_Import(kListCapsuleName, 0);
  if (head == nullptr) {
    PyErr_Clear();
    return nullptr;
  }
  return static_cast<ModuleRecord *>(head);
}

void PublishList(ModuleRecord &head) {
  PyObject *listModule = PyImport_AddModule(kListModule);  // borrowed
  PyObject *capsule =
      listModule != nullptr ? PyCapsule_New(&head, kListCapsuleName, DestroyListCapsule) : nullptr;
  // PyModule_AddObject takes the reference only when it succeeds.
  if (capsule == nullptr || PyModule_AddObject(listModule, kListAttribute, capsule) != 0) {
    Py_XDECREF(capsule);
    PyErr_Clear();
  }
}

}  // namespace binding

#endif
