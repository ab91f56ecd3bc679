// An in-process server for the activation tests: a shared library exporting
// DllGetClassObject for CLSID_TestObject.
#include "tests/platform/test_object.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            void **ppv) {
  *ppv = nullptr;
  if (rclsid != CLSID_TestObject) return CLASS_E_CLASSNOTAVAILABLE;
  auto *factory = new TestFactory(kFromServerLibrary);
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}
