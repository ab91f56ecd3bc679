// In-process servers: the registry's InprocServer32 default value names a
// shared library (absolute, or relative to the folder of the registry file),
// which is loaded with dlopen once per path and stays loaded for the process.
#include "platform/com/inproc_server.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/libraries/libloaderapi.h"
#include "platform/registry/registry_key.h"
#include "platform/registry/registry_location.h"
#include "platform/text/guid_format.h"

namespace winplatform {
namespace {

bool ReadServerPath(REFCLSID clsid, std::wstring *path) {
  std::wstring subkey = L"CLSID\\" + GuidToString(clsid) + L"\\InprocServer32";
  RegistryKey key;
  return key.Open(HKEY_CLASSES_ROOT, subkey.c_str()) && key.QueryString(nullptr, path) &&
         !path->empty();
}

// Entry points of the servers loaded so far, by resolved path.
struct ServerTable {
  std::mutex mutex;
  std::map<std::wstring, LPFNGETCLASSOBJECT> entries;
};

ServerTable &Servers() {
  static ServerTable *table = new ServerTable;
  return *table;
}

HRESULT LoadServer(const std::wstring &path, LPFNGETCLASSOBJECT *entry) {
  ServerTable &table = Servers();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.entries.find(path);
    if (it != table.entries.end()) return *entry = it->second, S_OK;
  }
  // Loaded without the lock: the library's initialisers may call COM.
  HMODULE library = LoadLibraryW(path.c_str());
  if (library == nullptr) return CO_E_DLLNOTFOUND;
  auto found = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(library, "DllGetClassObject"));
  if (found == nullptr) {
    FreeLibrary(library);
    return CO_E_ERRORINDLL;
  }
  std::lock_guard<std::mutex> lock(table.mutex);
  // A second load of the same path only counts up the loader's reference.
  *entry = table.entries.emplace(path, found).first->second;
  return S_OK;
}

}  // namespace

HRESULT GetInprocServerClassObject(REFCLSID clsid, REFIID riid, void **ppv) {
  std::wstring path;
  if (!ReadServerPath(clsid, &path)) return REGDB_E_CLASSNOTREG;
  LPFNGETCLASSOBJECT entry = nullptr;
  HRESULT hr = LoadServer(ResolveInprocServerPath(path), &entry);
  if (FAILED(hr)) return hr;
  return entry(clsid, riid, ppv);
}

std::wstring ResolveInprocServerPath(const std::wstring &named) {
  if (named.front() == L'/') return named;
  return RegistryFileFolder() + L"/" + named;
}

}  // namespace winplatform
