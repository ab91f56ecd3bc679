// The registry in memory: three root keys, each a tree of keys holding
// REG_SZ and REG_DWORD values. Key and value names keep the case in which
// they were written and are matched without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/winreg.h"

namespace winplatform {

struct RegistryValue {
  std::wstring name;  // empty for the default value
  DWORD type;         // REG_SZ or REG_DWORD
  std::wstring text;  // REG_SZ
  DWORD number = 0;   // REG_DWORD
};

struct KeyNode {
  std::wstring name;
  std::vector<RegistryValue> values;
  std::vector<KeyNode> subkeys;

  KeyNode *FindSubkey(std::wstring_view subkeyName);
  // The subkey, created empty when missing.
  KeyNode &Subkey(std::wstring_view subkeyName);
  bool RemoveSubkey(std::wstring_view subkeyName);

  const RegistryValue *FindValue(std::wstring_view valueName) const;
  // Replaces a value of the same name, keeping the name's first spelling.
  void SetValue(RegistryValue value);
  bool RemoveValue(std::wstring_view valueName);
};

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine };
constexpr int kRootKeyCount = 3;

struct RootKeyName {
  RootKey root;
  HKEY handle;
  const wchar_t *name;
  const wchar_t *shortName;
};
extern const RootKeyName kRootKeyNames[kRootKeyCount];

// A root name, long or short form, any case; null when it names none.
const RootKeyName *FindRootKeyName(std::wstring_view name, bool acceptShortForm);

// A key's place: its root and the names of the keys on the way down.
struct KeyPath {
  RootKey root;
  std::vector<std::wstring> names;
};

// Appends the names of a backslash-separated subkey path; empty segments
// (doubled or trailing backslashes) are skipped.
void AppendSubkeyPath(std::wstring_view subkey, KeyPath *path);

struct RegistryTree {
  KeyNode roots[kRootKeyCount];

  RegistryTree();
  KeyNode &Root(RootKey root) { return roots[static_cast<int>(root)]; }
  // The key at path, or null.
  KeyNode *Find(const KeyPath &path);
  // The key at path, created with the keys above it where missing.
  KeyNode &Create(const KeyPath &path, bool *created);
};

}  // namespace winplatform
