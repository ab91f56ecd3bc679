// The reading half of the registry API: opening and closing keys, querying
// and enumerating values and subkeys.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/registry/registry_handles.h"
#include "platform/registry/registry_store.h"
#include "platform/text/utf16.h"

namespace {

using winplatform::KeyId;
using winplatform::KeyPath;
using winplatform::RegistryTree;
using winplatform::RegistryValue;

// Windows' rules for a data buffer: the size in *lpcbData always, the data
// when it fits; too small a buffer is ERROR_MORE_DATA and is left as it was.
// The data is what Windows holds: a REG_DWORD's four bytes, least significant
// first, and a REG_SZ's UTF-16LE units with their terminator, so a read that
// does not look at the type finds the same bytes as there.
LSTATUS CopyValueData(const RegistryValue &value, DWORD *lpType, BYTE *lpData, DWORD *lpcbData) {
  if (lpType != nullptr) *lpType = value.type;
  std::vector<BYTE> bytes;
  if (value.type == REG_DWORD) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value.number >> (8 * i)));
  } else {
    bytes = winplatform::WideToUtf16LeZ(value.text);
  }
  if (lpcbData == nullptr) return ERROR_SUCCESS;
  DWORD available = *lpcbData;
  DWORD size = static_cast<DWORD>(bytes.size());
  *lpcbData = size;
  if (lpData == nullptr) return ERROR_SUCCESS;
  if (available < size) return ERROR_MORE_DATA;
  std::memcpy(lpData, bytes.data(), size);
  return ERROR_SUCCESS;
}

// A name into a buffer of *lpcch characters; *lpcch becomes its length
// without the terminator.
LSTATUS CopyName(std::wstring_view name, LPWSTR buffer, DWORD *lpcch) {
  if (*lpcch < name.size() + 1) return ERROR_MORE_DATA;
  name.copy(buffer, name.size());
  buffer[name.size()] = L'\0';
  *lpcch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Runs read(tree, key) on the key that hKey names, as the file holds it now.
template <typename Read>
LSTATUS ReadKey(HKEY hKey, Read &&read) {
  std::optional<KeyPath> path = winplatform::KeyHandlePath(hKey);
  if (!path) return ERROR_INVALID_HANDLE;
  const std::shared_ptr<const RegistryTree> tree = winplatform::ReadRegistry();
  const KeyId key = tree->Find(*path);
  return key != winplatform::kNoKey ? read(*tree, key) : ERROR_KEY_DELETED;
}

}  // namespace

extern "C" LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, HKEY *phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  KeyPath path;
  if (!winplatform::SubkeyPath(hKey, lpSubKey, &path)) return ERROR_INVALID_HANDLE;
  if (winplatform::ReadRegistry()->Find(path) == winplatform::kNoKey) return ERROR_FILE_NOT_FOUND;
  *phkResult = winplatform::OpenKeyHandle(path);
  return ERROR_SUCCESS;
}

extern "C" LSTATUS RegCloseKey(HKEY hKey) {
  return winplatform::CloseKeyHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

extern "C" LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD *lpReserved,
                                    DWORD *lpType, BYTE *lpData, DWORD *lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, [&](const RegistryTree &tree, KeyId key) -> LSTATUS {
    const RegistryValue *value = tree.FindValue(key, lpValueName != nullptr ? lpValueName : L"");
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    return CopyValueData(*value, lpType, lpData, lpcbData);
  });
}

extern "C" LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName,
                                 DWORD *lpcchValueName, DWORD *lpReserved, DWORD *lpType,
                                 BYTE *lpData, DWORD *lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, [&](const RegistryTree &tree, KeyId key) -> LSTATUS {
    const std::vector<RegistryValue> &values = tree.Values(key);
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValue &value = values[dwIndex];
    LSTATUS status = CopyName(value.name, lpValueName, lpcchValueName);
    return status != ERROR_SUCCESS ? status : CopyValueData(value, lpType, lpData, lpcbData);
  });
}

extern "C" LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD *lpcchName,
                                 DWORD *lpReserved, LPWSTR lpClass, DWORD *lpcchClass,
                                 PFILETIME lpftLastWriteTime) {
  if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr ||
      (lpClass != nullptr && lpcchClass == nullptr))
    return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, [&](const RegistryTree &tree, KeyId key) -> LSTATUS {
    const std::vector<KeyId> &subkeys = tree.Subkeys(key);
    if (dwIndex >= subkeys.size()) return ERROR_NO_MORE_ITEMS;
    LSTATUS status = CopyName(tree.Name(subkeys[dwIndex]), lpName, lpcchName);
    if (status == ERROR_SUCCESS && lpClass != nullptr) status = CopyName(L"", lpClass, lpcchClass);
    if (status == ERROR_SUCCESS && lpftLastWriteTime != nullptr) *lpftLastWriteTime = FILETIME{};
    return status;
  });
}
