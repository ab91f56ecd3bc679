// The command line of the reg tool:
//   reg add KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD] [/d DATA] [/f]
//   reg query KEY [/v NAME | /ve]
//   reg delete KEY [/v NAME | /ve] [/f]
// KEY is ROOT\subkey, ROOT one of HKEY_LOCAL_MACHINE (HKLM),
// HKEY_CURRENT_USER (HKCU), HKEY_CLASSES_ROOT (HKCR).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/registry/winreg.h"

namespace winplatform {

enum class RegOperation { Help, Add, Query, Delete };

struct RegCommand {
  RegOperation operation = RegOperation::Help;
  HKEY root = nullptr;
  std::wstring keyName;  // as printed: the long root name and the subkey
  std::wstring subkey;
  std::optional<std::wstring> valueName;  // none: the key; empty: the default value
  DWORD type = REG_SZ;
  std::optional<std::wstring> data;
  bool force = false;
};

extern const char kRegUsage[];

// The command, or false with a message saying what is wrong.
bool ParseRegCommandLine(const std::vector<std::wstring> &arguments, RegCommand *command,
                         std::string *error);

}  // namespace winplatform
