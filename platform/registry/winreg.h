// Registry stand-in: a text file in the .reg export format ("Windows Registry
// Editor Version 5.00"), named by the SCRIVANT_REGISTRY_FILE environment
// variable, by default /etc/scrivant/registry.reg. Key paths and value names
// match without regard to case. A missing, empty or malformed file, or one
// that is not a regular file, reads as an empty registry. Writes take a lock
// file beside the file and replace it atomically (temporary file and
// rename). Every call sees the file as it is now (an open key names a path,
// it holds no snapshot); it is parsed again only when it changed. Key names
// of up to 255 characters, 512 levels deep, and value names of up to 16 383
// characters are held, as on Windows. Only REG_SZ and REG_DWORD values can
// be stored. Their data is what Windows holds: a REG_DWORD's four bytes,
// least significant first, and a REG_SZ's UTF-16LE units with a terminating
// zero unit (not wchar_t units, which are 32 bits here).
#pragma once

#include "platform/types/wintypes.h"

using LSTATUS = LONG;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0

// What RegCreateKeyExW found.
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

extern "C" {
// Default value: a null or empty value name.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      HKEY *phkResult);
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD *lpReserved, DWORD *lpType,
                         BYTE *lpData, DWORD *lpcbData);
LSTATUS RegCloseKey(HKEY hKey);
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                        DWORD dwOptions, REGSAM samDesired, void *lpSecurityAttributes,
                        HKEY *phkResult, DWORD *lpdwDisposition);
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE *lpData, DWORD cbData);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes the key with its subkeys; a null subkey empties hKey itself.
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
// The dwIndex-th value or subkey of a key, in the order of the file;
// ERROR_NO_MORE_ITEMS past the last. Keys have no class and no write time
// here (empty, zero).
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, DWORD *lpcchValueName,
                      DWORD *lpReserved, DWORD *lpType, BYTE *lpData, DWORD *lpcbData);
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD *lpcchName, DWORD *lpReserved,
                      LPWSTR lpClass, DWORD *lpcchClass, PFILETIME lpftLastWriteTime);
}
