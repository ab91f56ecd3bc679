// LoadLibraryA/W, GetProcAddress and FreeLibrary over dlopen, dlsym and
// dlclose. A module handle is the dlopen handle. "advapi32.dll" is the
// event-trace library libadvapi32.so in the folder of this library.
#include <dlfcn.h>

#include <string>
#include <string_view>

#include "platform/libraries/libloaderapi.h"
#include "platform/text/text_compare.h"
#include "platform/text/utf8.h"

namespace {

bool NamesEventTraceLibrary(std::string_view name) {
  std::wstring wide(name.begin(), name.end());
  return winplatform::EqualsIgnoreCase(wide, L"advapi32.dll") ||
         winplatform::EqualsIgnoreCase(wide, L"advapi32");
}

// The folder this library was loaded from, with a trailing slash. Asked with
// the address of a function of this file that nothing can interpose, so an
// executable that defines its own LoadLibraryA cannot move the answer.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
    return "";
  std::string path = info.dli_fname;
  return path.substr(0, path.rfind('/') + 1);
}

std::string ResolveLibraryName(const char *name) {
  if (NamesEventTraceLibrary(name)) return OwnFolder() + "libadvapi32.so";
  return name;
}

}  // namespace

extern "C" HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void *library = dlopen(ResolveLibraryName(lpLibFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return static_cast<HMODULE>(library);
}

extern "C" HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  if (lpLibFileName == nullptr) return LoadLibraryA(nullptr);
  return LoadLibraryA(winplatform::WideToUtf8(lpLibFileName).c_str());
}

extern "C" FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Names only: values below 0x10000 would be ordinals, which ELF has not.
  void *symbol =
      reinterpret_cast<ULONG_PTR>(lpProcName) > 0xFFFF ? dlsym(hModule, lpProcName) : nullptr;
  if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}

extern "C" BOOL FreeLibrary(HMODULE hLibModule) {
  if (hLibModule == nullptr || dlclose(hLibModule) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
