// IImageBuffer: the image-buffer interface of the application's host module.
// An abstract class interface (not a component interface): callers use its
// virtual operations directly and never add or release references. Slot
// order is binary layout; the module itself calls LockBuffer (slot 2),
// UnlockBuffer (slot 3) and GetBytesPerPixel (slot 6).
#pragma once

#include "platform/types/wintypes.h"

class IImageBuffer {
 public:
  virtual int GetWidth() = 0;   // slot 0
  virtual int GetHeight() = 0;  // slot 1
  // Slot 2. On success: the first pixel byte, pixels per row and rows; rows
  // follow each other without a gap. The buffer stays valid until UnlockBuffer.
  virtual bool LockBuffer(BYTE **ppBuffer, int *pWidth, int *pHeight) = 0;
  virtual void UnlockBuffer() = 0;     // slot 3
  virtual int GetBufferSize() = 0;     // slot 4: bytes of pixel data
  virtual int GetBytesPerRow() = 0;    // slot 5
  virtual int GetBytesPerPixel() = 0;  // slot 6

 protected:
  ~IImageBuffer() = default;
};
