// Library loading stand-in over dlopen/dlsym/dlclose. "advapi32.dll"
// resolves to the event-trace library libadvapi32.so that lies beside the
// platform library; any other name is handed to dlopen as it stands.
#pragma once

#include "platform/types/wintypes.h"

using FARPROC = void (*)();

extern "C" {
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
}
