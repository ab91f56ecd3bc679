// The engine library as an in-process COM server: its class object for
// CLSID_DrawEngine, handed out by DllGetClassObject, and DllCanUnloadNow.
#include <atomic>
#include <new>

#include "engine/draw_engine_object.h"
#include "platform/com/objbase.h"

namespace drawengine {
namespace {

// Class object references and LockServer locks keep the library loaded.
std::atomic<long> g_serverLocks{0};

// One class object for the library's lifetime; it is never destroyed.
class CDrawEngineFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
      *ppvObject = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IClassFactory *>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++g_serverLocks); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--g_serverLocks); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *pUnkOuter, REFIID riid,
                                           void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    if (!CDrawEngine::Supports(riid)) return E_NOINTERFACE;
    CDrawEngine *engine = new (std::nothrow) CDrawEngine();
    if (engine == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = engine->QueryInterface(riid, ppvObject);
    engine->Release();  // the creation's reference; the caller holds its own
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
    fLock ? ++g_serverLocks : --g_serverLocks;
    return S_OK;
  }
};

CDrawEngineFactory g_factory;

}  // namespace
}  // namespace drawengine

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, CLSID_DrawEngine)) return CLASS_E_CLASSNOTAVAILABLE;
  return drawengine::g_factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return drawengine::g_liveObjects == 0 && drawengine::g_serverLocks == 0 ? S_OK : S_FALSE;
}
