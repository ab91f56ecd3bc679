// The engine library as an in-process COM server: its class object for
// CLSID_DrawEngine, handed out by DllGetClassObject, and DllCanUnloadNow.
#include "engine/draw_engine_object.h"
#include "platform/com/class_factory.h"

namespace drawengine {
namespace {

ClassFactory<CDrawEngine> g_factory;

}  // namespace
}  // namespace drawengine

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            void **ppv) {
  return drawengine::g_factory.GetClassObject(CLSID_DrawEngine, rclsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return drawengine::g_liveObjects == 0 && drawengine::g_factory.Locks() == 0 ? S_OK : S_FALSE;
}
