// MaskHitTest: whether an image point lies inside an 8-bit mask, read
// directly from the mask image; the engine takes no part.
#include <cstddef>

#include "diag/debug_msg.h"
#include "scrivant/scrivant.h"

bool Scrivant::MaskHitTest(IImageBuffer *pVOQImageBuffer, int x, int y) {
  if (pVOQImageBuffer == nullptr) {
    DebugMsg("Scrivant::MaskHitTest Null Pointer : pVOQImageBuffer\n");
    return false;
  }
  BYTE *pMaskBuffer = nullptr;
  int width = 0, height = 0;
  if (!pVOQImageBuffer->LockBuffer(&pMaskBuffer, &width, &height)) return false;
  // A lock without pixels is not a lock to end: UnlockBuffer follows only a
  // lock that gave a buffer.
  if (pMaskBuffer == nullptr) {
    DebugMsg("Scrivant::MaskHitTest Null Pointer : pMaskBuffer\n");
    return false;
  }
  // Rows of `width` bytes, one after another; the offset is computed wide.
  const bool inside =
      0 <= x && x < width && 0 <= y && y < height &&
      pMaskBuffer[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] != 0;
  pVOQImageBuffer->UnlockBuffer();
  return inside;
}
