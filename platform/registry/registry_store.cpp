#include "platform/registry/registry_store.h"

#include <mutex>

#include "platform/registry/registry_file.h"
#include "platform/registry/registry_location.h"
#include "platform/registry/registry_text.h"

namespace winplatform {

RegistryTree ReadRegistry() {
  RegistryTree tree;
  LoadRegistryFile(RegistryFilePath(), &tree);
  return tree;
}

LSTATUS UpdateRegistry(const std::function<LSTATUS(RegistryTree &)> &edit) {
  static std::mutex *updates = new std::mutex;
  std::lock_guard<std::mutex> lock(*updates);
  std::string path = RegistryFilePath();
  RegistryTree tree;
  switch (LoadRegistryFile(path, &tree)) {
    case RegistryFileState::Malformed:
      return ERROR_BADDB;
    case RegistryFileState::Unreadable:
      return ERROR_ACCESS_DENIED;
    case RegistryFileState::Read:
    case RegistryFileState::Missing:
      break;
  }
  std::string before = FormatRegistryText(tree);
  LSTATUS status = edit(tree);
  if (status != ERROR_SUCCESS || FormatRegistryText(tree) == before) return status;
  return SaveRegistryFile(path, tree);
}

}  // namespace winplatform
