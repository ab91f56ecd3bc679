// Open registry keys: a process-wide table from handle to key path. Handles
// count up and are never reused; the root keys are handles of their own
// that are always open.
#pragma once

#include <optional>

#include "platform/registry/registry_tree.h"

namespace winplatform {

HKEY OpenKeyHandle(const KeyPath &path);
// The path of an open key or root key; nullopt for an unknown handle.
std::optional<KeyPath> KeyHandlePath(HKEY key);
// False for an unknown handle. Closing a root key does nothing.
bool CloseKeyHandle(HKEY key);

// The path of subkey (null or empty: the key itself) below an open key;
// false for an unknown handle.
bool SubkeyPath(HKEY key, LPCWSTR subkey, KeyPath *path);

}  // namespace winplatform
