// The holder of one open registry key and its reads.
#include "platform/registry/registry_key.h"

#include <utility>
#include <vector>

#include "platform/text/utf16.h"

namespace winplatform {

RegistryKey::~RegistryKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

bool RegistryKey::Open(HKEY root, LPCWSTR subkey) {
  if (key_ != nullptr) RegCloseKey(std::exchange(key_, nullptr));
  return RegOpenKeyExW(root, subkey, 0, KEY_READ, &key_) == ERROR_SUCCESS;
}

bool RegistryKey::QueryString(LPCWSTR name, std::wstring *text) const {
  DWORD type = REG_NONE;
  DWORD size = 0;
  // The value may change between the two reads; then ERROR_MORE_DATA, retried.
  for (;;) {
    if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      return false;
    std::vector<BYTE> buffer(size);
    DWORD filled = size;
    LSTATUS status = RegQueryValueExW(key_, name, nullptr, &type, buffer.data(), &filled);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || type != REG_SZ) return false;
    return Utf16LeToWide(buffer.data(), filled, text);
  }
}

}  // namespace winplatform
