// The registry as the API functions see it: the file as it is now (an open
// key holds its path, not a snapshot), so changes made by other processes,
// or by pointing SCRIVANT_REGISTRY_FILE elsewhere, show at once. The file is
// parsed again only when it changed: a read costs a stat(2) and the lookups.
#pragma once

#include <functional>
#include <memory>

#include "platform/registry/registry_tree.h"

namespace winplatform {

// The registry now: empty when the file is missing, unreadable, malformed or
// not a regular file. The tree is shared and never changes.
std::shared_ptr<const RegistryTree> ReadRegistry();

// Read-modify-write of the whole file, under the file's write lock, so that
// writers in every process take turns. edit returns ERROR_SUCCESS to keep
// its changes; the file is written only when they change its text, and
// created (not its folder) on the first write. An edit that changes nothing
// answers what edit returned even when the lock cannot be taken (a missing
// folder, a folder without write permission); one that changes the file
// then answers why the lock failed (ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED, ...). A malformed file is left alone: ERROR_BADDB; a
// folder or other file that is not a regular one: ERROR_ACCESS_DENIED.
LSTATUS UpdateRegistry(const std::function<LSTATUS(RegistryTree &)> &edit);

}  // namespace winplatform
