#include "scrivant/scrivant.h"

#include <string.h>  // explicit_bzero

#include <utility>

#include "callback/py_gil_guard.h"
#include "diag/debug_msg.h"
#include "platform/com/objbase.h"
#include "scrivant/engine_call.h"

namespace {

// Creates the draw engine; on failure the object works without one.
IDrawEngine *CreateDrawEngine() {
  void *engine = nullptr;
  CoCreateInstance(CLSID_DrawEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IDrawEngine, &engine);
  return static_cast<IDrawEngine *>(engine);
}

}  // namespace

// Should a step after the base's construction throw, the base is destroyed
// again before the exception leaves, as for any C++ subobject.
Scrivant::Scrivant()
    : PyCallbackWnd(nullptr),
      m_pDrawEngine(nullptr),
      m_pToneCurvePoints(nullptr),
      m_bToneCurvePointsAllocated(false),
      m_bMaskCallbackRegistered(false) {
  DebugMsgInit("Scrivant");
  m_pDrawEngine = CreateDrawEngine();
  DebugMsg("[Scrivant][Constructor]");
}

Scrivant::~Scrivant() {
  DebugMsg("[Scrivant][Destructor]");
  Uninitialize();
}

HRESULT Scrivant::Uninitialize() {
  // Taken out of the object while the lock is held, so that no other Python
  // thread can reach them once the lock goes; methods in the middle of an
  // engine call hold references of their own (engine_call.h).
  int(*toneCurvePoints)[2] = std::exchange(m_pToneCurvePoints, nullptr);
  IDrawEngine *engine = std::exchange(m_pDrawEngine, nullptr);
  const bool unregister = std::exchange(m_bMaskCallbackRegistered, false);
  // An engine thread delivering a notice may be waiting for the interpreter
  // lock while the engine shuts down.
  PyAllowThreads allowThreads;
  delete[] toneCurvePoints;
  if (engine != nullptr) {
    // Another thread's engine call may hold a reference of its own, so this
    // Release need not be the engine's last. The callback goes first: once
    // SetUpdateMaskCB returns, the engine runs no call of it and starts none,
    // so no notice reaches this object after it is gone.
    if (unregister) engine->SetUpdateMaskCB(nullptr, nullptr);
    engine->Release();
  }
  DebugMsg("[Scrivant][Uninitialize]");
  return S_OK;
}

void Scrivant::OnDeleteDeferred() {
  SetCallback(nullptr);
  if (!std::exchange(m_bMaskCallbackRegistered, false)) return;
  // A registration still on its way to the engine registers again, now with
  // nothing to register.
  ++m_maskRegistrations;
  // A notice already on its way into Python holds the callable itself; the
  // engine's SetUpdateMaskCB returns only once no call of the callback runs.
  CallEngineUnlocked(m_pDrawEngine,
                     [](IDrawEngine &engine) { engine.SetUpdateMaskCB(nullptr, nullptr); });
}

HRESULT Scrivant::InitBuffer(char *buffer, int length, int width, int height, char *format) {
  if (m_pDrawEngine == nullptr || buffer == nullptr) return E_FAIL;
  const HRESULT result = m_pDrawEngine->InitBuffer(buffer, length, width, height, format);
  // The buffer is wiped whatever the engine answered: the engine keeps its
  // own copy of what it needs. The buffer is often about to be freed, and a
  // plain memset before a free may be removed as a dead store.
  if (length > 0) explicit_bzero(buffer, static_cast<size_t>(length));
  return result;
}

HRESULT Scrivant::AllocateBuffer() {
  return m_pDrawEngine != nullptr ? m_pDrawEngine->AllocateBuffer() : E_FAIL;
}

HRESULT Scrivant::ReleaseBuffer() {
  return m_pDrawEngine != nullptr ? m_pDrawEngine->ReleaseBuffer() : E_FAIL;
}
