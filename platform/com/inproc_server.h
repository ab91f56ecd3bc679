// In-process servers named in the registry.
#pragma once

#include <string>

#include "platform/com/objbase.h"

namespace winplatform {

// Asks the library named by HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32
// for its class object through its DllGetClassObject.
// REGDB_E_CLASSNOTREG: no such entry; CO_E_DLLNOTFOUND: the library does not
// load; CO_E_ERRORINDLL: it exports no DllGetClassObject.
HRESULT GetInprocServerClassObject(REFCLSID clsid, REFIID riid, void **ppv);

// The library that an InprocServer32 value names, as it is loaded: an
// absolute path as it stands, any other relative to the registry file's
// folder. named is not empty.
std::wstring ResolveInprocServerPath(const std::wstring &named);

}  // namespace winplatform
