// The process-wide table of open registry keys.
#include "platform/registry/registry_handles.h"

#include <mutex>
#include <unordered_map>

namespace winplatform {
namespace {

// Keeps a table from invented HKEY numbers to key paths, under one mutex. Opening stores a copy of
// the path, looking up returns a copy and closing erases the entry. Root keys are recognised from
// kRootKeyNames before the table is touched, so they have no entry and take no lock.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HKEY, KeyPath> keys;
  ULONG_PTR lastHandle = 0x100;
};

HandleTable &Handles() {
  // Allocated once and never deleted, so destructors that run at process exit can still close
  // their keys.
  static HandleTable *table = new HandleTable;
  return *table;
}

const RootKeyName *FindRoot(HKEY key) {
  for (const RootKeyName &root : kRootKeyNames)
    if (root.handle == key) return &root;
  return nullptr;
}

}  // namespace

HKEY OpenKeyHandle(const KeyPath &path) {
  HandleTable &table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Stepped under the lock, so two threads never get the same number; the first handle is 0x104.
  table.lastHandle += 4;
  HKEY key = reinterpret_cast<HKEY>(table.lastHandle);
  table.keys.emplace(key, path);
  return key;
}

std::optional<KeyPath> KeyHandlePath(HKEY key) {
  if (const RootKeyName *root = FindRoot(key)) return KeyPath{root->root, {}};
  HandleTable &table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.keys.find(key);
  if (it == table.keys.end()) return std::nullopt;
  return it->second;
}

bool CloseKeyHandle(HKEY key) {
  if (FindRoot(key) != nullptr) return true;
  HandleTable &table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.keys.erase(key) == 1;
}

bool SubkeyPath(HKEY key, LPCWSTR subkey, KeyPath *path) {
  std::optional<KeyPath> base = KeyHandlePath(key);
  if (!base) return false;
  *path = std::move(*base);
  if (subkey != nullptr) AppendSubkeyPath(subkey, path);
  return true;
}

}  // namespace winplatform
