// Basic Windows types, result codes, GUIDs and IUnknown, as the module's code
// and the stand-ins of platform/ use them. On Linux these are plain C++
// definitions; wchar_t is 32 bits wide here (see the static_assert in
// binding/), and every "W" function of the stand-ins takes wchar_t text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using BYTE = std::uint8_t;
using UCHAR = unsigned char;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using ULONG = std::uint32_t;  // 32 bits, as on Windows (LLP64)
using LONG = std::int32_t;
using BOOL = int;
using ULONGLONG = std::uint64_t;
using LONGLONG = std::int64_t;
using HRESULT = std::int32_t;
using ATOM = WORD;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using SIZE_T = std::size_t;
using WCHAR = wchar_t;
using LPSTR = char *;
using LPCSTR = const char *;
using LPWSTR = wchar_t *;
using LPCWSTR = const wchar_t *;
using PCWSTR = const wchar_t *;
using LPVOID = void *;
using PVOID = void *;
using LPCVOID = const void *;
using LPBYTE = BYTE *;
using LPDWORD = DWORD *;
using PULONG = ULONG *;

#ifndef TRUE
// Only TRUE is tested, so a header included earlier that defines TRUE has to define FALSE as well.
#define TRUE 1
#define FALSE 0
#endif

#define WINAPI
#define STDMETHODCALLTYPE
#define CALLBACK

// Opaque handles are distinct pointer types, as with STRICT on Windows.
#define SCRIVANT_DECLARE_HANDLE(name) \
  struct name##__ {                   \
    int unused;                       \
  };                                  \
  using name = name##__ *
// Expands to struct HWND__ and an alias for a pointer to it, so passing an HWND where an HKEY is
// expected does not compile.
SCRIVANT_DECLARE_HANDLE(HWND);
SCRIVANT_DECLARE_HANDLE(HINSTANCE);
// The predefined roots in winreg.h are plain integers cast to this type, so an HKEY must not be
// dereferenced.
SCRIVANT_DECLARE_HANDLE(HKEY);
SCRIVANT_DECLARE_HANDLE(HICON);
SCRIVANT_DECLARE_HANDLE(HBRUSH);
SCRIVANT_DECLARE_HANDLE(HMENU);
#undef SCRIVANT_DECLARE_HANDLE
using HANDLE = void *;
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void *;
using HGLOBAL = HANDLE;

// Result codes.
#define S_OK ((HRESULT)0)
// Counts as success under SUCCEEDED; code that needs to tell it from S_OK must compare the value
// itself.
#define S_FALSE ((HRESULT)1)
// With a 64-bit long the literal is positive, and the cast to the 32-bit HRESULT makes it
// negative, here -2147467263. FAILED depends on that sign, so a new code needs the cast too.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
// The 0x8007 codes carry a Win32 error in their low 16 bits: 5 here is ERROR_ACCESS_DENIED, and
// 0x57 in E_INVALIDARG is 87, ERROR_INVALID_PARAMETER.
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8L)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9L)
// Tests the sign only. Win32 codes are positive, so ERROR_FILE_NOT_FOUND would pass as success;
// compare an LSTATUS with ERROR_SUCCESS instead.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Win32 error codes (GetLastError, registry results).
#define ERROR_SUCCESS 0L
// The L suffix makes these constants long, while LSTATUS is a 32-bit LONG. A lambda that returns
// one of them without a declared return type therefore yields long, and one that mixes both types
// in separate returns must state its type.
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_WRITE_FAULT 29L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BADDB 1009L
#define ERROR_KEY_DELETED 1018L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L

extern "C" {
// The code is kept per thread, so it must be read on the thread where the call failed.
DWORD GetLastError();
void SetLastError(DWORD error);
}

// The members take 4, 2, 2 and 8 bytes, 16 in all with no padding. IsEqualGUID compares raw
// memory, so a change that brought in padding could make equal identifiers compare as different.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  // Single bytes in the order in which the text form prints them; GuidToString puts a dash after
  // the second.
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID &;
using REFIID = const IID &;
using REFCLSID = const CLSID &;
using LPCGUID = const GUID *;

// 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME {
  // The low half comes first; the full count is the high half times 2^32 plus this one.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME *;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// The base of every component interface: slots 0, 1 and 2.
struct IUnknown {
  // The order of declaration fixes the slot numbers, and derived interfaces continue from slot 3.
  // Reordering these or adding a virtual method here would shift every later slot for callers
  // built against the old layout.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  // Protected, so an object cannot be deleted through an IUnknown pointer and has to go through
  // Release. It is not virtual because a virtual destructor would take up slots of its own after
  // Release.
  ~IUnknown() = default;
};
// Without extern a const object at namespace scope would have internal linkage; this declaration
// lets the definition in unknown_iid.cpp serve every user.
extern "C" const IID IID_IUnknown;
