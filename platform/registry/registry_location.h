// Where the registry file lies: $SCRIVANT_REGISTRY_FILE, or the system-wide
// /etc/scrivant/registry.reg. Read again at every call.
#pragma once

#include <string>

namespace winplatform {

std::string RegistryFilePath();
// The folder of the registry file ("." for a bare file name).
std::wstring RegistryFileFolder();

}  // namespace winplatform
