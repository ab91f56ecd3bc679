// Finding the registry file's path.
#include "platform/registry/registry_location.h"

#include <cstdlib>

#include "platform/text/utf8.h"

namespace winplatform {

// Picks the registry file from the environment, taking an empty variable like an unset one, and
// finds its folder by cutting the path at the last slash.
std::string RegistryFilePath() {
  const char *path = std::getenv("SCRIVANT_REGISTRY_FILE");
  return path != nullptr && *path != '\0' ? path : "/etc/scrivant/registry.reg";
}

std::wstring RegistryFileFolder() {
  std::string path = RegistryFilePath();
  size_t slash = path.rfind('/');
  // /a.reg has its slash at 0 and gives "/", where the substr would give an empty name.
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::wstring wide;
  if (!Utf8ToWide(folder, &wide)) wide.assign(folder.begin(), folder.end());
  return wide;
}

}  // namespace winplatform
