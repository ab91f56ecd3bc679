// The histogram holder: its reference count, its record and the records' owners.
#include "graphs/histogram_dist.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/types/interlocked.h"

namespace {

// The records alive now, each with the holder that owns it or null and its
// lifetime. Holders may be destroyed on any thread (Release), so the table
// has a lock.
class RecordOwners {
  struct Entry {
    CHistogramDist *owner;
    binding::Lifetime *lifetime;
  };

 public:
  bool Add(HistogramDist *record, CHistogramDist *owner) {
    binding::Lifetime *lifetime = binding::NewLifetime(record, nullptr);
    if (lifetime == nullptr) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
      if (m_owners.emplace(record, Entry{owner, lifetime}).second) return true;
    } catch (const std::bad_alloc &) {
    }
    binding::ReleaseLifetime(lifetime);
    return false;
  }
  void Remove(HistogramDist *record) {
    binding::Lifetime *lifetime = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_owners.find(record);
      if (it == m_owners.end()) return;
      lifetime = it->second.lifetime;
      m_owners.erase(it);
    }
    lifetime->alive.store(false, std::memory_order_release);
    binding::ReleaseLifetime(lifetime);
  }
  binding::Lifetime *HoldLifetime(const HistogramDist *record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_owners.find(const_cast<HistogramDist *>(record));
    if (it == m_owners.end()) return nullptr;
    binding::HoldLifetime(it->second.lifetime);
    return it->second.lifetime;
  }
  // Gives record to owner, and the one owner held before to nobody, when
  // record is alive and owned by nobody or by owner already.
  bool Transfer(HistogramDist *record, HistogramDist *previous, CHistogramDist *owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (record != nullptr) {
      auto it = m_owners.find(record);
      if (it == m_owners.end() || (it->second.owner != nullptr && it->second.owner != owner)) {
        return false;
      }
      it->second.owner = owner;
    }
    if (previous != nullptr && previous != record) {
      auto it = m_owners.find(previous);
      if (it != m_owners.end()) it->second.owner = nullptr;
    }
    return true;
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<HistogramDist *, Entry> m_owners;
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

binding::Lifetime *CHistogramDist::HoldRecordLifetime(const HistogramDist *record) {
  return record != nullptr ? Owners().HoldLifetime(record) : nullptr;
}
