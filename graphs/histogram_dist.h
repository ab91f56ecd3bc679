// HistogramDist, the histogram record that another component of the
// application fills and this module reads, and CHistogramDist, the
// reference-counted holder that owns one record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lifetime/lifetime.h"
#include "platform/types/wintypes.h"

constexpr int kHistogramBins = 256;

// Shared in memory with the component that fills it: field order, widths
// and offsets are binary layout. Created zero-filled except for `flag`.
struct HistogramDist {
  std::int32_t redBins[kHistogramBins] = {};
  std::int32_t greenBins[kHistogramBins] = {};
  std::int32_t blueBins[kHistogramBins] = {};
  std::int32_t fourthBins[kHistogramBins] = {};  // not read here
  std::int32_t scaleBase = 0;                    // the peak clamp is scaleBase / 32
  std::int32_t channelPeak[3] = {};              // the peak when the clamp is 0
  std::int32_t extraValues[5] = {};              // not read here
  std::uint8_t flag = 1;                         // not read here
  std::uint8_t extraBytes[32] = {};              // not read here
};

static_assert(offsetof(HistogramDist, redBins) == 0);
static_assert(offsetof(HistogramDist, greenBins) == 1024);
static_assert(offsetof(HistogramDist, blueBins) == 2048);
static_assert(offsetof(HistogramDist, fourthBins) == 3072);
static_assert(offsetof(HistogramDist, scaleBase) == 4096);
static_assert(offsetof(HistogramDist, channelPeak) == 4100);
static_assert(offsetof(HistogramDist, extraValues) == 4112);
static_assert(offsetof(HistogramDist, flag) == 4132);
static_assert(offsetof(HistogramDist, extraBytes) == 4133);
static_assert(sizeof(HistogramDist) == 4168);
static_assert(alignof(HistogramDist) == 4);

// Owns the record m_pHisdist points to (whichever it is when the holder
// goes). Its count starts at 1 and changes only by interlocked operations,
// so AddRef and Release may be called from any thread.
//
// Every record made by a holder is known, with the holder that owns it (or
// none) and its lifetime, until it is deleted; SetRecord uses this so that
// no record ever has two owners, and pointer objects of a record carry its
// lifetime, so that they are refused once it is gone.
class CHistogramDist {
  LONG volatile m_cRef;  // first: the holder's layout is the count, then the record

 public:
  // A holder whose record could not be allocated has none.
  CHistogramDist();
  ~CHistogramDist();
  CHistogramDist(const CHistogramDist &) = delete;
  CHistogramDist &operator=(const CHistogramDist &) = delete;

  // The count after the increment.
  LONG AddRef();
  // The count after the decrement; at 0 the holder deletes itself and its
  // record and gives 0. The decision is taken on the value of its own
  // decrement, never on a second read.
  LONG Release();

  // Makes record (null: none) the holder's record. The record it replaces is
  // not deleted: it stays alive with no owner, and another holder may take
  // it. False, and nothing changed, for a record that another holder owns or
  // that is no live record made by a holder: storing it would have two
  // holders delete one record, or one delete what is gone.
  bool SetRecord(HistogramDist *record);

  // The lifetime of a live record made by a holder, with a reference for the
  // caller to release; null for any other address.
  static binding::Lifetime *HoldRecordLifetime(const HistogramDist *record);

  HistogramDist *m_pHisdist;
  // After the fields that other components read.
  binding::TrackedLife<CHistogramDist> m_lifetime{this};
};
