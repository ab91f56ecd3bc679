// CoGetClassObject and CoCreateInstance. A class is looked up first among
// the class objects registered in the process, then in the registry's
// in-process servers.
#include "platform/com/apartment.h"
#include "platform/com/class_object_table.h"
#include "platform/com/com_ref.h"
#include "platform/com/inproc_server.h"

// {00000001-0000-0000-C000-000000000046}
extern "C" const IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID riid, void **ppv) {
  if (auto registration = winplatform::FindRegisteredClass(clsid))
    return registration->object->QueryInterface(riid, ppv);
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  return winplatform::GetInprocServerClassObject(clsid, riid, ppv);
}

// The checks both entry points start with; *ppv is null afterwards.
HRESULT BeginActivation(void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  return winplatform::InApartment() ? S_OK : CO_E_NOTINITIALIZED;
}

HRESULT FinishActivation(HRESULT hr, void **ppv) {
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

}  // namespace

extern "C" HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void *, REFIID riid,
                                    void **ppv) {
  HRESULT hr = BeginActivation(ppv);
  if (FAILED(hr)) return hr;
  return FinishActivation(GetClassObject(rclsid, dwClsContext, riid, ppv), ppv);
}

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext,
                                    REFIID riid, void **ppv) {
  HRESULT hr = BeginActivation(ppv);
  if (FAILED(hr)) return hr;
  winplatform::ComRef<IClassFactory> factory;
  hr = GetClassObject(rclsid, dwClsContext, IID_IClassFactory, factory.out());
  if (SUCCEEDED(hr)) hr = factory ? factory->CreateInstance(pUnkOuter, riid, ppv) : E_NOINTERFACE;
  return FinishActivation(hr, ppv);
}
