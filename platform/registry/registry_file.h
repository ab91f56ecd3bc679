// Reading and replacing the registry file.
#pragma once

#include <string>

#include "platform/registry/registry_tree.h"

namespace winplatform {

enum class RegistryFileState { Read, Missing, Malformed, Unreadable };

// Fills *tree (which starts empty) from the file; it stays empty unless the
// file was read.
RegistryFileState LoadRegistryFile(const std::string &path, RegistryTree *tree);

// Writes the tree to a temporary file beside path and renames it over path,
// so readers see the old file or the new one, never a part. The file keeps
// its permissions; a new one gets rw-r--r--. ERROR_SUCCESS or the failure.
LSTATUS SaveRegistryFile(const std::string &path, const RegistryTree &tree);

}  // namespace winplatform
