// The in-memory registry: its keys, their values and their names' limits.
#include "platform/registry/registry_tree.h"

#include <algorithm>
#include <functional>

#include "platform/text/text_compare.h"

namespace winplatform {

// Stores all keys in one vector indexed by KeyId and finds subkeys and values through two hash
// indexes, keyed by the parent's number and the upper-cased name. The vectors keep order and
// spelling while the indexes serve lookups, so every change must update both. Paths are split into
// names and walked from a root, one index lookup per name.
const RootKeyName kRootKeyNames[kRootKeyCount] = {
    {RootKey::ClassesRoot, HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"HKCR"},
    {RootKey::CurrentUser, HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", L"HKCU"},
    {RootKey::LocalMachine, HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", L"HKLM"},
};

const RootKeyName *FindRootKeyName(std::wstring_view name, bool acceptShortForm) {
  for (const RootKeyName &root : kRootKeyNames)
    if (EqualsIgnoreCase(name, root.name) ||
        (acceptShortForm && EqualsIgnoreCase(name, root.shortName)))
      return &root;
  return nullptr;
}

void AppendSubkeyPath(std::wstring_view subkey, KeyPath *path) {
  while (!subkey.empty()) {
    size_t end = std::min(subkey.find(L'\\'), subkey.size());
    if (end > 0) path->names.emplace_back(subkey.substr(0, end));
    subkey.remove_prefix(std::min(end + 1, subkey.size()));
  }
}

bool IsHoldableKeyPath(const KeyPath &path) {
  return path.names.size() <= kDeepestKey &&
         std::all_of(path.names.begin(), path.names.end(),
                     [](const std::wstring &name) { return name.size() <= kLongestKeyName; });
}

bool IsHoldableValueName(std::wstring_view name) { return name.size() <= kLongestValueName; }

size_t RegistryTree::EntryHash::operator()(const Entry &entry) const {
  return std::hash<std::wstring>()(entry.name) * 31 + entry.key;
}

// Both storing and looking up build their entries here, which is what makes Name and NAME meet in
// the index.
RegistryTree::Entry RegistryTree::EntryOf(KeyId key, std::wstring_view name) {
  return Entry{key, UpperCased(name)};
}

// The roots take places 0 to 2, matching the RootKey values that Root casts to a KeyId; created
// keys are numbered from 3.
RegistryTree::RegistryTree() : keys_(kRootKeyCount) {
  for (const RootKeyName &root : kRootKeyNames) keys_[Root(root.root)].name = root.name;
}

KeyId RegistryTree::FindSubkey(KeyId key, std::wstring_view name) const {
  auto it = subkeyIndex_.find(EntryOf(key, name));
  return it == subkeyIndex_.end() ? kNoKey : it->second;
}

KeyId RegistryTree::Subkey(KeyId key, std::wstring_view name) {
  // Offers the number the next key would get; if the name is already there, emplace changes
  // nothing and the existing number is returned.
  auto inserted = subkeyIndex_.emplace(EntryOf(key, name), static_cast<KeyId>(keys_.size()));
  if (!inserted.second) return inserted.first->second;
  const KeyId subkey = inserted.first->second;
  keys_.push_back(Key{std::wstring(name), {}, {}});
  // The parent is looked up only after the push_back, which may move keys_ and would leave an
  // earlier reference dangling.
  keys_[key].subkeys.push_back(subkey);
  return subkey;
}

bool RegistryTree::RemoveSubkey(KeyId key, std::wstring_view name) {
  auto it = subkeyIndex_.find(EntryOf(key, name));
  if (it == subkeyIndex_.end()) return false;
  std::vector<KeyId> &subkeys = keys_[key].subkeys;
  subkeys.erase(std::find(subkeys.begin(), subkeys.end(), it->second));
  subkeyIndex_.erase(it);
  // The keys below stay in the table, out of reach, until the tree goes.
  return true;
}

void RegistryTree::Clear(KeyId key) {
  Key &cleared = keys_[key];
  // The index entries must go before the lists are cleared, since the names to erase come from
  // those lists.
  for (KeyId subkey : cleared.subkeys) subkeyIndex_.erase(EntryOf(key, keys_[subkey].name));
  for (const RegistryValue &value : cleared.values) valueIndex_.erase(EntryOf(key, value.name));
  cleared.subkeys.clear();
  cleared.values.clear();
}

const RegistryValue *RegistryTree::FindValue(KeyId key, std::wstring_view name) const {
  auto it = valueIndex_.find(EntryOf(key, name));
  return it == valueIndex_.end() ? nullptr : &keys_[key].values[it->second];
}

void RegistryTree::SetValue(KeyId key, RegistryValue value) {
  std::vector<RegistryValue> &values = keys_[key].values;
  auto inserted = valueIndex_.emplace(EntryOf(key, value.name), values.size());
  if (inserted.second) {
    values.push_back(std::move(value));
    return;
  }
  RegistryValue &existing = values[inserted.first->second];
  // The whole value is overwritten next, so the old spelling is moved into the new one first:
  // setting NAME over Name keeps Name.
  value.name = std::move(existing.name);
  existing = std::move(value);
}

bool RegistryTree::RemoveValue(KeyId key, std::wstring_view name) {
  auto it = valueIndex_.find(EntryOf(key, name));
  if (it == valueIndex_.end()) return false;
  const size_t place = it->second;
  valueIndex_.erase(it);
  std::vector<RegistryValue> &values = keys_[key].values;
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(place));
  // Erasing shifts the later values down: with place 1 of 4 gone, those at 2 and 3 are now at 1
  // and 2, and their index entries must follow.
  IndexValuesFrom(key, place);
  return true;
}

void RegistryTree::IndexValuesFrom(KeyId key, size_t first) {
  const std::vector<RegistryValue> &values = keys_[key].values;
  for (size_t i = first; i < values.size(); ++i) valueIndex_[EntryOf(key, values[i].name)] = i;
}

KeyId RegistryTree::Find(const KeyPath &path) const {
  KeyId key = Root(path.root);
  // A path without names gives the root itself; the walk stops at the first missing name.
  for (const std::wstring &name : path.names)
    if ((key = FindSubkey(key, name)) == kNoKey) break;
  return key;
}

KeyId RegistryTree::Create(const KeyPath &path, bool *created) {
  *created = Find(path) == kNoKey;
  // Find had to run first, because Subkey does not tell whether it made a key or found it.
  KeyId key = Root(path.root);
  for (const std::wstring &name : path.names) key = Subkey(key, name);
  return key;
}

}  // namespace winplatform
