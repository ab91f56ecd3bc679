// The Scrivant object's life: its construction, its engine, Uninitialize and its delete.
#include "scrivant/scrivant.h"

#include <string.h>  // explicit_bzero

#include <utility>

#include "callback/py_gil_guard.h"
#include "diag/debug_msg.h"
#include "mask/notice_targets.h"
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
  // Listed first: should the list fail to grow, no engine is left behind.
  notice_targets::Add(this);
  m_pDrawEngine = CreateDrawEngine();
  if (m_pDrawEngine == nullptr) notice_targets::Remove(this);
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
  // From here on a notice of the engine, one already on its way included,
  // finds this object gone and is dropped under the lock. So nothing below
  // needs to wait for a notice in flight, and nothing may: this may run on
  // another view's notice thread (its callback uninitialising or deleting
  // this view, or the collector freeing it there) while this view's notice
  // waits for that one.
  notice_targets::Remove(this);
  // An engine thread delivering a notice may be waiting for the interpreter
  // lock while the engine shuts down.
  PyAllowThreads allowThreads;
  delete[] toneCurvePoints;
  if (engine != nullptr) {
    // Another thread's engine call may hold a reference of its own, so this
    // Release need not be the engine's last. The callback goes first, so
    // that the engine calls nothing of this object's again.
    if (unregister) engine->SetUpdateMaskCB(nullptr, nullptr);
    engine->Release();
  }
  DebugMsg("[Scrivant][Uninitialize]");
  return S_OK;
}

void Scrivant::OnDeleteDeferred() {
  // No notice calls Python once the callable is gone (a notice reads it
  // under the lock); one already in Python holds the callable itself.
  SetCallback(nullptr);
  if (!std::exchange(m_bMaskCallbackRegistered, false)) return;
  // A registration still on its way to the engine registers again, now with
  // nothing to register.
  ++m_maskRegistrations;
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
