// The registry as the API functions see it. Every call reads the file anew
// (an open key holds its path, not a snapshot), so changes made by other
// processes, or by pointing SCRIVANT_REGISTRY_FILE elsewhere, show at once.
#pragma once

#include <functional>

#include "platform/registry/registry_tree.h"

namespace winplatform {

// The registry now: empty when the file is missing, unreadable or malformed.
RegistryTree ReadRegistry();

// Read-modify-write of the whole file, serialised within the process. edit
// returns ERROR_SUCCESS to keep its changes; the file is written only when
// they change its text, and created (not its folder) on the first write. A
// malformed file is left alone: ERROR_BADDB.
LSTATUS UpdateRegistry(const std::function<LSTATUS(RegistryTree &)> &edit);

}  // namespace winplatform
