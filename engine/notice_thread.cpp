// The notice thread: after a mask update it draws the new selection boundary
// into the layer and calls the mask callback with the update's sequence
// number. It is started by the first update and stopped and joined by the
// last Release, so that no notice starts after Release returns.
#include <climits>
#include <exception>

#include "engine/draw_engine_object.h"

namespace drawengine {

void CDrawEngine::PostMaskUpdate(std::unique_lock<std::mutex> &lock) {
  // Numbers run 1, 2, 3, ... and never give 0, which means "no update".
  m_lastSequence = m_lastSequence == INT_MAX ? 1 : m_lastSequence + 1;
  if (!m_noticeThread.joinable() && !m_stop) {
    try {
      m_noticeThread = std::thread([this] { NoticeLoop(); });
      m_noticeThreadId = m_noticeThread.get_id();
    } catch (const std::exception &) {  // no thread, or no memory for one
      // Without a thread the boundary is still drawn; no notice is sent.
      ApplyPendingBoundary();
      m_deliveredSequence = m_lastSequence;
      return;
    }
  }
  lock.unlock();
  m_wake.notify_one();
}

void CDrawEngine::NoticeLoop() {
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
    // The last Release came from a callback on this thread.
    m_noticeThread.detach();
    delete this;
  }
}

bool CDrawEngine::StopNoticeThread() {
  std::unique_lock<std::mutex> lock(m_lock);
  m_stop = true;
  if (!m_noticeThread.joinable()) return true;
  if (std::this_thread::get_id() == m_noticeThreadId) {
    m_deleteWhenNoticeThreadEnds = true;
    return false;
  }
  lock.unlock();
  m_wake.notify_all();
  m_noticeThread.join();
  return true;
}

// Once this returns, the callback it replaces is not running and will not be
// called again; on the notice thread itself (from inside a notice) it does
// not wait for the call it is part of.
HRESULT CDrawEngine::SetUpdateMaskCB(PFN_MASK_UPDATED_CB callback, void *context) {
  std::unique_lock<std::mutex> lock(m_lock);
  m_callback = callback;
  m_callbackContext = context;
  if (std::this_thread::get_id() != m_noticeThreadId) {
    const std::uint64_t started = m_callsStarted;
    m_callEnded.wait(lock, [&] { return m_callsEnded >= started; });
  }
  return S_OK;
}

}  // namespace drawengine
