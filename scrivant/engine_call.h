// The one way a Scrivant method calls its draw engine without the
// interpreter lock. The reference is taken while the caller still holds the
// lock, so another Python thread that runs Uninitialize or deletes the object
// meanwhile cannot free the engine under the call; it is dropped before the
// lock is taken back, because a last Release stops the engine's worker
// thread, which may itself be waiting for the lock to deliver a notice.
#pragma once

#include <utility>

#include "callback/py_gil_guard.h"
#include "contracts/draw_engine.h"

// Runs call(engine) with the lock released and returns true, or returns
// false at once when engine is null. The caller holds the lock; call must not
// touch Python objects or the Scrivant object it came from. While the lock is
// free another thread may uninitialise the object, so its members may have
// changed once this returns (read what the call needs into locals before
// it); the object itself stays, since a delete meanwhile waits for the calls
// running on it (lifetime/running_calls.h).
template <class EngineCall>
bool CallEngineUnlocked(IDrawEngine *engine, EngineCall &&call) {
  if (engine == nullptr) return false;
  engine->AddRef();
  PyAllowThreads allowThreads;
  struct Reference {
    IDrawEngine *engine;
    ~Reference() { engine->Release(); }
  } reference{engine};
  std::forward<EngineCall>(call)(*reference.engine);
  return true;
}

// The same for an engine call whose result code is the answer: E_FAIL when
// there is no engine.
template <class EngineCall>
HRESULT EngineResultUnlocked(IDrawEngine *engine, EngineCall &&call) {
  HRESULT result = E_FAIL;
  CallEngineUnlocked(engine,
                     [&](IDrawEngine &held) { result = std::forward<EngineCall>(call)(held); });
  return result;
}
