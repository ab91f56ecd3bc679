// The host's image buffer: its pixels, its locks and the counts of them.
#include "host/host_image_buffer.h"

#include <cstring>

// The vector starts zero-filled, so null pixels leave a blank image; 4 x 2 pixels of 4 bytes make
// 32 bytes.
HostImageBuffer::HostImageBuffer(int width, int height, int bytesPerPixel, const char *pixels)
    : m_width(width),
      m_height(height),
      m_bytesPerPixel(bytesPerPixel),
      m_pixels(static_cast<std::size_t>(width) * height * bytesPerPixel) {
  ++s_liveImages;
  if (pixels != nullptr) SetPixels(pixels);
}

bool HostImageBuffer::LockBuffer(BYTE **ppBuffer, int *pWidth, int *pHeight) {
  // Counted before the outcome is decided, so a failed lock counts too, though it leaves the
  // outputs untouched.
  ++m_lockCount;
  if (m_lockBehaviour == LockBehaviour::kFails) return false;
  if (ppBuffer != nullptr) {
    *ppBuffer = m_lockBehaviour == LockBehaviour::kNullBuffer ? nullptr : m_pixels.data();
  }
  if (pWidth != nullptr) *pWidth = m_width;
  if (pHeight != nullptr) *pHeight = m_height;
  return true;
}

void HostImageBuffer::SetPixels(const char *pixels) {
  // An empty vector's data() may be null, which memcpy must not receive even for zero bytes.
  if (!m_pixels.empty()) std::memcpy(m_pixels.data(), pixels, m_pixels.size());
}
