#include "graphs/histogram_dist.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/types/interlocked.h"

namespace {

// The records alive now, each with the holder that owns it or null. Holders
// may be destroyed on any thread (Release), so the table has a lock.
class RecordOwners {
 public:
  bool Add(HistogramDist *record, CHistogramDist *owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
      return m_owners.emplace(record, owner).second;
    } catch (const std::bad_alloc &) {
      return false;
    }
  }
  void Remove(HistogramDist *record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owners.erase(record);
  }
  // Gives record to owner, and the one owner held before to nobody, when
  // record is alive and owned by nobody or by owner already.
  bool Transfer(HistogramDist *record, HistogramDist *previous, CHistogramDist *owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (record != nullptr) {
      auto it = m_owners.find(record);
      if (it == m_owners.end() || (it->second != nullptr && it->second != owner)) return false;
      it->second = owner;
    }
    if (previous != nullptr && previous != record) {
      auto it = m_owners.find(previous);
      if (it != m_owners.end()) it->second = nullptr;
    }
    return true;
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<HistogramDist *, CHistogramDist *> m_owners;
};

RecordOwners &Owners() {
  static RecordOwners *owners = new RecordOwners;  // holders may outlive static destruction
  return *owners;
}

}  // namespace

CHistogramDist::CHistogramDist() : m_cRef(1), m_pHisdist(new (std::nothrow) HistogramDist()) {
  if (m_pHisdist != nullptr && !Owners().Add(m_pHisdist, this)) {
    delete m_pHisdist;
    m_pHisdist = nullptr;
  }
}

CHistogramDist::~CHistogramDist() {
  if (m_pHisdist == nullptr) return;
  Owners().Remove(m_pHisdist);
  delete m_pHisdist;
}

LONG CHistogramDist::AddRef() { return InterlockedIncrement(&m_cRef); }

LONG CHistogramDist::Release() {
  const LONG count = InterlockedDecrement(&m_cRef);
  if (count > 0) return count;
  delete this;
  return 0;
}

bool CHistogramDist::SetRecord(HistogramDist *record) {
  if (!Owners().Transfer(record, m_pHisdist, this)) return false;
  m_pHisdist = record;
  return true;
}
