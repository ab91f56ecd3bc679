// COM stand-in: per-thread apartments, class objects registered in the
// process, and in-process servers found through the registry's
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 default value (a shared
// library that exports DllGetClassObject). Backed by a process-wide table and
// dlopen on Linux.
#pragma once

#include "platform/types/wintypes.h"

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_ALL = 0x17,
};
enum COINIT : DWORD {
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_MULTITHREADED = 0x0,
};
enum REGCLS : DWORD {
  REGCLS_SINGLEUSE = 0,
  REGCLS_MULTIPLEUSE = 1,
};

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *pUnkOuter, REFIID riid,
                                                   void **ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};
extern "C" const IID IID_IClassFactory;

// What an in-process server library exports.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID rclsid, REFIID riid, void **ppv);

extern "C" {
HRESULT CoInitializeEx(void *pvReserved, DWORD dwCoInit);
HRESULT CoInitialize(void *pvReserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void **ppv);
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void *pvReserved, REFIID riid,
                         void **ppv);
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown *pUnk, DWORD dwClsContext, DWORD flags,
                              DWORD *lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);
}
