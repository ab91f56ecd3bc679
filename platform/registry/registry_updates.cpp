// The writing half of the registry API: each call is one read-modify-write
// of the registry file.
#include <algorithm>

#include "platform/registry/registry_handles.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/registry_text.h"
#include "platform/text/utf16.h"

namespace {

using winplatform::KeyId;
using winplatform::KeyPath;
using winplatform::RegistryTree;
using winplatform::RegistryValue;

// The value RegSetValueExW describes; false for what the file cannot hold
// (line breaks, unpaired surrogates, a name past the limit) and for types
// other than these two.
bool DecodeValue(LPCWSTR name, DWORD type, const BYTE *data, DWORD size, RegistryValue *value) {
  // Null and empty names both end up as the empty name, which is how the default value is stored;
  // RegDeleteValueW maps null the same way, so the two calls reach the same entry.
  value->name = name != nullptr ? name : L"";
  value->type = type;
  if (type == REG_DWORD) {
    if (data == nullptr || size != 4) return false;
    // Bytes 78 56 34 12 give 0x12345678. The cast to DWORD comes before the shift because a BYTE
    // promotes to signed int, where a top byte of 0x80 or more would reach the sign bit. The bits
    // are ORed in, so number has to be zero on entry.
    for (int i = 0; i < 4; ++i) value->number |= static_cast<DWORD>(data[i]) << (8 * i);
  } else if (type == REG_SZ) {
    // UTF-16LE units up to the terminator, as Windows takes them.
    if (data == nullptr && size != 0) return false;
    // A size of 0 skips the decoder and leaves text as it was, so null data with size 0 is
    // accepted as an empty string.
    if (size != 0 && !winplatform::Utf16LeToWide(data, size, &value->text)) return false;
  } else {
    return false;
  }
  return winplatform::IsStorableText(value->name) && winplatform::IsStorableText(value->text) &&
         winplatform::IsHoldableValueName(value->name);
}

// Runs edit(tree, key) on the key that hKey names, and saves what it changed.
template <typename Edit>
LSTATUS EditKey(HKEY hKey, Edit &&edit) {
  // A handle stands for a path, so a bad handle is reported before the registry file is touched.
  std::optional<KeyPath> path = winplatform::KeyHandlePath(hKey);
  if (!path) return ERROR_INVALID_HANDLE;
  return winplatform::UpdateRegistry([&](RegistryTree &tree) -> LSTATUS {
    // The lookup happens inside the update, on the very tree being edited: the key may have been
    // deleted since the handle was opened, and that gives ERROR_KEY_DELETED rather than creating
    // it again.
    const KeyId key = tree.Find(*path);
    return key != winplatform::kNoKey ? edit(tree, key) : ERROR_KEY_DELETED;
  });
}

}  // namespace

extern "C" LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM,
                                   void *, HKEY *phkResult, DWORD *lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  KeyPath path;
  if (!winplatform::SubkeyPath(hKey, lpSubKey, &path)) return ERROR_INVALID_HANDLE;
  // Names are checked before the update starts, so a path that the file cannot hold changes
  // nothing.
  if (!std::all_of(path.names.begin(), path.names.end(), winplatform::IsStorableText) ||
      !winplatform::IsHoldableKeyPath(path))
    return ERROR_INVALID_PARAMETER;
  bool created = false;
  LSTATUS status = winplatform::UpdateRegistry([&](RegistryTree &tree) {
    tree.Create(path, &created);
    return ERROR_SUCCESS;
  });
  // On failure the caller keeps the null handle set above and lpdwDisposition is not written; a
  // handle is opened only once the update has succeeded.
  if (status != ERROR_SUCCESS) return status;
  if (lpdwDisposition != nullptr)
    *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *phkResult = winplatform::OpenKeyHandle(path);
  return ERROR_SUCCESS;
}

extern "C" LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType,
                                  const BYTE *lpData, DWORD cbData) {
  RegistryValue value;
  // The value is decoded before hKey is looked at, so bad data on a bad handle reports
  // ERROR_INVALID_PARAMETER.
  if (!DecodeValue(lpValueName, dwType, lpData, cbData, &value)) return ERROR_INVALID_PARAMETER;
  return EditKey(hKey, [&](RegistryTree &tree, KeyId key) {
    tree.SetValue(key, value);
    return ERROR_SUCCESS;
  });
}

extern "C" LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return EditKey(hKey, [&](RegistryTree &tree, KeyId key) {
    return tree.RemoveValue(key, lpValueName != nullptr ? lpValueName : L"") ? ERROR_SUCCESS
                                                                             : ERROR_FILE_NOT_FOUND;
  });
}

extern "C" LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  std::optional<KeyPath> base = winplatform::KeyHandlePath(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  KeyPath target = *base;
  if (lpSubKey != nullptr) winplatform::AppendSubkeyPath(lpSubKey, &target);
  return EditKey(hKey, [&](RegistryTree &tree, KeyId key) -> LSTATUS {
    // Equal lengths mean that lpSubKey added no names. With a base of two names, a target of two
    // clears the key's contents but keeps the key, while a target of four looks up the first three
    // names and removes the fourth from that parent.
    if (target.names.size() == base->names.size()) {  // the key itself is emptied
      tree.Clear(key);
      return ERROR_SUCCESS;
    }
    KeyPath parentPath = target;
    parentPath.names.pop_back();
    // A missing parent and a missing last name give the same result, ERROR_FILE_NOT_FOUND;
    // ERROR_KEY_DELETED is left for hKey itself, which EditKey has already found by now.
    const KeyId parent = tree.Find(parentPath);
    return parent != winplatform::kNoKey && tree.RemoveSubkey(parent, target.names.back())
               ? ERROR_SUCCESS
               : ERROR_FILE_NOT_FOUND;
  });
}
