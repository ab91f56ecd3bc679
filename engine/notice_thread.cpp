// The notice thread: after a mask update it draws the new selection boundary
// into the layer and calls the mask callback with the update's sequence
// number. It is started by the first update and stopped by the last Release,
// which joins it, so that no notice starts after Release returns.
//
// No wait here can close into a circle: a callback may call any engine
// (register, unregister, release), and two engines' callbacks may do so to
// each other at the same time. So a call made on any engine's notice thread
// never waits for a notice: SetUpdateMaskCB returns at once, and a last
// Release leaves the object to its own notice thread, which deletes it once
// the notice in flight has returned. The caller of the callback makes sure
// that a notice already on its way reaches nothing that has gone.
//
// fork(): a child has none of the parent's threads. Its copies of the
// parent's engines are made inert: no notice thread, no notice, and nothing
// to wait for, so that the child can use and release them; its own new
// engines work as in any process.
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <new>
#include <vector>

#include "engine/draw_engine_object.h"

namespace drawengine {

namespace {

// Set on every engine's notice thread for its whole life.
thread_local bool t_onNoticeThread = false;
// The engine whose notice thread this is.
thread_local CDrawEngine *t_noticeEngine = nullptr;

// The engines alive in the process, for the fork handlers.
struct LiveEngines {
  std::mutex lock;
  std::vector<CDrawEngine *> engines;
};
LiveEngines &Live() {
  static LiveEngines *live = new LiveEngines;  // never destroyed: engines may outlive statics
  return *live;
}

}  // namespace

CDrawEngine::ForkWatch::ForkWatch(CDrawEngine *engine) : m_engine(engine) {
  static const int installed = pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
  (void)installed;
  std::lock_guard<std::mutex> hold(Live().lock);
  Live().engines.push_back(engine);
}

CDrawEngine::ForkWatch::~ForkWatch() {
  std::lock_guard<std::mutex> hold(Live().lock);
  auto &engines = Live().engines;
  engines.erase(std::remove(engines.begin(), engines.end(), m_engine), engines.end());
}

// Every engine's state is whole at the fork: its lock is taken, in the order
// of the list, by the forking thread. No thread holding an engine's lock
// waits for anything the forking thread may hold.
void CDrawEngine::ForkWatch::BeforeFork() {
  Live().lock.lock();
  for (CDrawEngine *engine : Live().engines) engine->m_lock.lock();
}

void CDrawEngine::ForkWatch::AfterForkInParent() {
  for (CDrawEngine *engine : Live().engines) engine->m_lock.unlock();
  Live().lock.unlock();
}

void CDrawEngine::ForkWatch::AfterForkInChild() {
  std::vector<CDrawEngine *> orphans;
  for (CDrawEngine *engine : Live().engines) {
    if (engine->MakeInertAfterFork()) orphans.push_back(engine);
  }
  // The child's locks start afresh: their owners and waiters are in the parent.
  new (&Live().lock) std::mutex;
  // An engine whose last Release had left it to its notice thread has
  // nobody left to delete it, unless the fork came from inside that engine's
  // own notice: the callback goes on in the child, and its thread deletes
  // the object once it returns.
  for (CDrawEngine *engine : orphans) {
    if (engine == t_noticeEngine) {
      engine->m_deleteWhenNoticeThreadEnds = true;
    } else {
      delete engine;
    }
  }
}

bool CDrawEngine::MakeInertAfterFork() {
  // The thread, the waiters on the conditions and the owner of the lock
  // exist only in the parent: their objects are made new without being
  // destroyed, since destroying them would wait for that thread.
  new (&m_noticeThread) std::thread;
  new (&m_wake) std::condition_variable;
  new (&m_callEnded) std::condition_variable;
  new (&m_lock) std::mutex;
  m_callsEnded = m_callsStarted;  // the call in flight, if any, is in the parent
  m_stop = true;                  // no thread starts: no notice comes
  return std::exchange(m_deleteWhenNoticeThreadEnds, false);
}

void CDrawEngine::PostMaskUpdate(std::unique_lock<std::mutex> &lock) {
  // Numbers run 1, 2, 3, ... and never give 0, which means "no update".
  m_lastSequence = m_lastSequence == INT_MAX ? 1 : m_lastSequence + 1;
  if (!m_noticeThread.joinable()) {
    bool started = false;
    if (!m_stop) {
      try {
        m_noticeThread = std::thread([this] { NoticeLoop(); });
        started = true;
      } catch (const std::exception &) {  // no thread, or no memory for one
      }
    }
    if (!started) {
      // Without a thread (an inert engine, or none could start) the boundary
      // is still drawn; no notice is sent.
      ApplyPendingBoundary();
      m_deliveredSequence = m_lastSequence;
      return;
    }
  }
  lock.unlock();
  m_wake.notify_one();
}

void CDrawEngine::NoticeLoop() {
  t_onNoticeThread = true;
  t_noticeEngine = this;
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || m_deliveredSequence != m_lastSequence; });
    if (m_stop) break;
    // Updates that came in a burst are answered by one notice, the last one's.
    const int sequence = m_deliveredSequence = m_lastSequence;
    ApplyPendingBoundary();
    if (m_callback == nullptr) continue;
    const PFN_MASK_UPDATED_CB callback = m_callback;
    void *const context = m_callbackContext;
    ++m_callsStarted;
    lock.unlock();
    callback(context, sequence);
    lock.lock();
    ++m_callsEnded;
    m_callEnded.notify_all();
  }
  const bool deleteEngine = m_deleteWhenNoticeThreadEnds;
  lock.unlock();
  if (deleteEngine) {
    // The last Release came from a notice thread, this one or another's. In
    // a child made by a fork inside the notice, the object no longer knows
    // this thread.
    if (m_noticeThread.joinable()) m_noticeThread.detach();
    delete this;
  }
}

bool CDrawEngine::StopNoticeThread() {
  std::unique_lock<std::mutex> lock(m_lock);
  m_stop = true;
  if (!m_noticeThread.joinable()) return true;
  if (t_onNoticeThread) {
    // Joining could wait for a notice that waits for this thread.
    m_deleteWhenNoticeThreadEnds = true;
    lock.unlock();
    m_wake.notify_all();
    return false;
  }
  lock.unlock();
  m_wake.notify_all();
  m_noticeThread.join();
  return true;
}

// Once this returns, the callback it replaces is not running and will not be
// called again; on a notice thread (from inside a notice of any engine) it
// does not wait for the call in flight.
HRESULT CDrawEngine::SetUpdateMaskCB(PFN_MASK_UPDATED_CB callback, void *context) {
  std::unique_lock<std::mutex> lock(m_lock);
  m_callback = callback;
  m_callbackContext = context;
  if (!t_onNoticeThread) {
    const std::uint64_t started = m_callsStarted;
    m_callEnded.wait(lock, [&] { return m_callsEnded >= started; });
  }
  return S_OK;
}

}  // namespace drawengine
