// The vertical scale of a histogram graph drawn from a record.
#pragma once

#include "graphs/histogram_dist.h"

// The peak of the red, green and blue bins: with a clamp C = scaleBase / 32
// (arithmetic shift) other than 0, the largest count of bins 3 to 253, each
// count limited to C; with C = 0, the largest channelPeak. While that is
// exactly 0, bins 0, 1, 2, 254 and 255 in this order give their largest
// count, unclamped.
int HistogramPeak(const HistogramDist &record);
