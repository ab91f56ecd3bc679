// The two-pass point query of the engine's UpdateSelectionMask and
// TransformMaskPoints. pass(points, &count) is one engine call: first with
// no array and the count 0, so that the engine writes how many points it
// has; then, unless that is 0, with an array of that many records set to
// (0, 0, 0), the count holding that number, which the engine fills and sets
// to the number it wrote. The result codes are not looked at.
//
// Returns the records the engine reported, never more than were allocated.
// Runs where the engine call runs, without the interpreter lock; an array
// that cannot be allocated throws std::bad_alloc, which the caller's guards
// carry back under the lock.
#pragma once

#include <algorithm>
#include <vector>

#include "contracts/draw_engine.h"

template <class Pass>
std::vector<MaskPoint> QueryMaskPoints(Pass &&pass) {
  DWORD count = 0;
  pass(nullptr, &count);
  if (count == 0) return {};
  const DWORD allocated = count;
  std::vector<MaskPoint> points(allocated, MaskPoint{0, 0, 0});
  pass(points.data(), &count);
  points.resize(std::min(count, allocated));
  return points;
}
