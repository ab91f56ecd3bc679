#include "platform/registry/registry_tree.h"

#include <algorithm>

#include "platform/types/text_compare.h"

namespace winplatform {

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

namespace {
// Works on const and mutable lists alike.
template <typename Items>
auto FindNamed(Items &items, std::wstring_view name) {
  return std::find_if(items.begin(), items.end(),
                      [&](const auto &item) { return EqualsIgnoreCase(item.name, name); });
}
}  // namespace

KeyNode *KeyNode::FindSubkey(std::wstring_view subkeyName) {
  auto it = FindNamed(subkeys, subkeyName);
  return it == subkeys.end() ? nullptr : &*it;
}

KeyNode &KeyNode::Subkey(std::wstring_view subkeyName) {
  if (KeyNode *found = FindSubkey(subkeyName)) return *found;
  subkeys.push_back(KeyNode{std::wstring(subkeyName), {}, {}});
  return subkeys.back();
}

bool KeyNode::RemoveSubkey(std::wstring_view subkeyName) {
  auto it = FindNamed(subkeys, subkeyName);
  if (it == subkeys.end()) return false;
  subkeys.erase(it);
  return true;
}

const RegistryValue *KeyNode::FindValue(std::wstring_view valueName) const {
  auto it = FindNamed(values, valueName);
  return it == values.end() ? nullptr : &*it;
}

void KeyNode::SetValue(RegistryValue value) {
  auto it = FindNamed(values, value.name);
  if (it == values.end()) {
    values.push_back(std::move(value));
    return;
  }
  value.name = it->name;
  *it = std::move(value);
}

bool KeyNode::RemoveValue(std::wstring_view valueName) {
  auto it = FindNamed(values, valueName);
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

RegistryTree::RegistryTree() {
  for (const RootKeyName &root : kRootKeyNames) Root(root.root).name = root.name;
}

KeyNode *RegistryTree::Find(const KeyPath &path) {
  KeyNode *node = &Root(path.root);
  for (const std::wstring &name : path.names)
    if ((node = node->FindSubkey(name)) == nullptr) return nullptr;
  return node;
}

KeyNode &RegistryTree::Create(const KeyPath &path, bool *created) {
  *created = Find(path) == nullptr;
  KeyNode *node = &Root(path.root);
  for (const std::wstring &name : path.names) node = &node->Subkey(name);
  return *node;
}

}  // namespace winplatform
