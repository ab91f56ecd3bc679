// HostImageBuffer: the host module's image buffer, owning its pixel bytes
// (rows from the top, without gaps). Besides IImageBuffer it counts the
// LockBuffer and UnlockBuffer calls and can be told to make LockBuffer fail
// or hand out a null buffer, so that tests can see how images are used.
// Its lifetime counts the calls from Python running on it, in whichever of
// our modules they run, and its delete waits for the last of them.
#pragma once

#include <atomic>
#include <vector>

#include "contracts/image_buffer.h"
#include "lifetime/lifetime.h"

class HostImageBuffer final : public IImageBuffer {
 public:
  enum class LockBehaviour { kNormal = 0, kFails = 1, kNullBuffer = 2 };

  // pixels: width * height * bytesPerPixel bytes, or null for zeros. The
  // sizes are not checked here: the caller makes sure that a row and the
  // whole image take at most INT_MAX bytes.
  HostImageBuffer(int width, int height, int bytesPerPixel, const char *pixels);
  ~HostImageBuffer() { --s_liveImages; }

  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  bool LockBuffer(BYTE **ppBuffer, int *pWidth, int *pHeight) override;
  void UnlockBuffer() override { ++m_unlockCount; }
  int GetBufferSize() override { return static_cast<int>(m_pixels.size()); }
  int GetBytesPerRow() override { return m_width * m_bytesPerPixel; }
  int GetBytesPerPixel() override { return m_bytesPerPixel; }

  const std::vector<BYTE> &Pixels() const { return m_pixels; }
  // Replaces the pixel bytes; `pixels` holds GetBufferSize() bytes.
  void SetPixels(const char *pixels);
  int LockCount() const { return m_lockCount; }
  int UnlockCount() const { return m_unlockCount; }
  void SetLockBehaviour(LockBehaviour behaviour) { m_lockBehaviour = behaviour; }

  // How many images exist now, for tests that watch a delete wait.
  static int LiveImages() { return s_liveImages; }

  binding::TrackedLife<HostImageBuffer> m_lifetime{this, &DeleteImage};

 private:
  static void DeleteImage(void *image) { delete static_cast<HostImageBuffer *>(image); }

  int m_width;
  int m_height;
  int m_bytesPerPixel;
  std::vector<BYTE> m_pixels;
  // Counted atomically: the draw engine may lock the image on its own thread
  // while Python reads the counts.
  std::atomic<int> m_lockCount{0};
  std::atomic<int> m_unlockCount{0};
  LockBehaviour m_lockBehaviour = LockBehaviour::kNormal;
  static inline std::atomic<int> s_liveImages{0};
};
