// Working out the peak that a histogram graph is scaled to from its record.
#include "graphs/histogram_peak.h"

#include <algorithm>

namespace {

int LargestAt(const HistogramDist &record, int bin) {
  return std::max({record.redBins[bin], record.greenBins[bin], record.blueBins[bin]});
}

}  // namespace

int HistogramPeak(const HistogramDist &record) {
  // GCC shifts negative values arithmetically.
  const int clamp = record.scaleBase >> 5;
  int peak = 0;
  if (clamp != 0) {
    for (int bin = 3; bin <= 253; ++bin) {
      for (const int *channel : {record.redBins, record.greenBins, record.blueBins})
        peak = std::max(peak, std::min(channel[bin], clamp));
    }
  } else {
    peak = std::max({record.channelPeak[0], record.channelPeak[1], record.channelPeak[2]});
  }
  for (const int bin : {0, 1, 2, 254, 255}) {
    if (peak != 0) break;
    peak = LargestAt(record, bin);
  }
  return peak;
}
