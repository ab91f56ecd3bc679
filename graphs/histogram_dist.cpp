#include "graphs/histogram_dist.h"

#include <new>

#include "platform/types/interlocked.h"

CHistogramDist::CHistogramDist() : m_cRef(1), m_pHisdist(new (std::nothrow) HistogramDist()) {}

CHistogramDist::~CHistogramDist() { delete m_pHisdist; }

LONG CHistogramDist::AddRef() { return InterlockedIncrement(&m_cRef); }

LONG CHistogramDist::Release() {
  const LONG count = InterlockedDecrement(&m_cRef);
  if (count > 0) return count;
  delete this;
  return 0;
}
