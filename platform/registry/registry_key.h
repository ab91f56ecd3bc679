// A holder of one open registry key, closed when the holder goes, with the
// reads that callers of the registry need.
#pragma once

#include <string>

#include "platform/registry/winreg.h"

namespace winplatform {

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey &) = delete;
  RegistryKey &operator=(const RegistryKey &) = delete;

  // Opens subkey below root for reading; false when it does not exist.
  bool Open(HKEY root, LPCWSTR subkey);
  HKEY get() const { return key_; }

  // A REG_SZ value (null name: the default value); false when it is absent
  // or of another type.
  bool QueryString(LPCWSTR name, std::wstring *text) const;

 private:
  HKEY key_ = nullptr;
};

}  // namespace winplatform
