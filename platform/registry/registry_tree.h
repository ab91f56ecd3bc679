// The registry in memory: three root keys, each a tree of keys holding
// REG_SZ and REG_DWORD values. Key and value names keep the case in which
// they were written and are matched without regard to case, through hash
// indexes, so a lookup costs the same among ten or a hundred thousand
// siblings. Keys live in one flat table and name each other by number: no
// part of the tree is built or destroyed recursively, however deep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/winreg.h"

namespace winplatform {

// The limits of Windows' registry: a file beyond them is malformed, and
// the API refuses to write past them.
constexpr size_t kLongestKeyName = 255;      // characters
constexpr size_t kDeepestKey = 512;          // names below the root
constexpr size_t kLongestValueName = 16383;  // characters

struct RegistryValue {
  std::wstring name;  // empty for the default value
  DWORD type;         // REG_SZ or REG_DWORD
  std::wstring text;  // REG_SZ
  DWORD number = 0;   // REG_DWORD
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

// Whether the registry can hold a key at path / a value of that name.
bool IsHoldableKeyPath(const KeyPath &path);
bool IsHoldableValueName(std::wstring_view name);

// A key of a tree. Numbers stay valid while the tree lives; a removed key's
// number is not reused.
using KeyId = std::uint32_t;
constexpr KeyId kNoKey = ~KeyId{0};

class RegistryTree {
 public:
  RegistryTree();

  static KeyId Root(RootKey root) { return static_cast<KeyId>(root); }

  const std::wstring &Name(KeyId key) const { return keys_[key].name; }
  // In the order in which they were added (the order of the file).
  const std::vector<KeyId> &Subkeys(KeyId key) const { return keys_[key].subkeys; }
  const std::vector<RegistryValue> &Values(KeyId key) const { return keys_[key].values; }

  KeyId FindSubkey(KeyId key, std::wstring_view name) const;
  // The subkey, created empty when missing.
  KeyId Subkey(KeyId key, std::wstring_view name);
  bool RemoveSubkey(KeyId key, std::wstring_view name);
  // Removes every value and subkey of key.
  void Clear(KeyId key);

  const RegistryValue *FindValue(KeyId key, std::wstring_view name) const;
  // Replaces a value of the same name, keeping the name's first spelling.
  void SetValue(KeyId key, RegistryValue value);
  bool RemoveValue(KeyId key, std::wstring_view name);

  // The key at path, or kNoKey.
  KeyId Find(const KeyPath &path) const;
  // The key at path, created with the keys above it where missing.
  KeyId Create(const KeyPath &path, bool *created);

 private:
  struct Key {
    std::wstring name;
    std::vector<KeyId> subkeys;
    std::vector<RegistryValue> values;
  };
  // A name below a key, upper-cased.
  struct Entry {
    KeyId key;
    std::wstring name;
    bool operator==(const Entry &other) const { return key == other.key && name == other.name; }
  };
  struct EntryHash {
    size_t operator()(const Entry &entry) const;
  };

  static Entry EntryOf(KeyId key, std::wstring_view name);
  void IndexValuesFrom(KeyId key, size_t first);

  std::vector<Key> keys_;
  std::unordered_map<Entry, KeyId, EntryHash> subkeyIndex_;
  std::unordered_map<Entry, size_t, EntryHash> valueIndex_;  // to the place in Key::values
};

}  // namespace winplatform
