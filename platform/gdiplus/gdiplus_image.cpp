// Image, Bitmap and Graphics over libgdiplus's flat functions.
#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/stream_delegates.h"

namespace Gdiplus {

Image::~Image() {
  // For a Bitmap the pointer is already null here, because its own destructor runs first and
  // clears it.
  if (m_nativeImage != nullptr) flat::GdipDisposeImage(m_nativeImage);
}

Status Image::SetStatus(Status status) const {
  // Only failures are stored, so a later success does not hide an earlier failure; it stays until
  // GetLastStatus reads it.
  if (status != Ok) m_lastResult = status;
  return status;
}

Status Image::GetLastStatus() const {
  const Status status = m_lastResult;
  m_lastResult = Ok;
  return status;
}

ImageType Image::GetType() const {
  ImageType type = ImageTypeUnknown;
  SetStatus(flat::GdipGetImageType(m_nativeImage, &type));
  return type;
}

UINT Image::GetWidth() const {
  UINT width = 0;
  SetStatus(flat::GdipGetImageWidth(m_nativeImage, &width));
  return width;
}

UINT Image::GetHeight() const {
  UINT height = 0;
  SetStatus(flat::GdipGetImageHeight(m_nativeImage, &height));
  return height;
}

Bitmap::Bitmap(IStream *stream, BOOL useEmbeddedColorManagement) {
  // Needed even though operator new starts GDI+, because an object on the stack does not pass
  // through it. Each later step runs only while status is Ok, and the first failure is kept for
  // GetLastStatus, as a constructor returns nothing.
  Status status = EnsureStarted();
  if (status == Ok && useEmbeddedColorManagement) status = NotImplemented;
  if (status == Ok) status = detail::LoadImageFromStream(stream, &m_nativeImage);
  if (status == Ok) {
    // The reference is taken only after a successful decode, so a null m_stream tells the
    // destructor that there is nothing to release.
    m_stream = stream;
    m_stream->AddRef();
  }
  SetStatus(status);
}

Bitmap::Bitmap(int width, int height, PixelFormat format) {
  Status status = EnsureStarted();
  flat::GpBitmap *bitmap = nullptr;
  if (status == Ok)
    status = flat::GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap);
  m_nativeImage = reinterpret_cast<flat::GpImage *>(bitmap);
  SetStatus(status);
}

Bitmap::~Bitmap() {
  // Disposed here rather than left to ~Image, which would run after the stream is released; the
  // image must go while the stream is still held. Clearing the pointer keeps ~Image from disposing
  // it a second time.
  if (m_nativeImage != nullptr) flat::GdipDisposeImage(m_nativeImage);
  m_nativeImage = nullptr;
  if (m_stream != nullptr) m_stream->Release();
}

Status Bitmap::LockBits(const Rect *rect, UINT flags, PixelFormat format,
                        BitmapData *lockedBitmapData) {
  return SetStatus(flat::GdipBitmapLockBits(reinterpret_cast<flat::GpBitmap *>(m_nativeImage), rect,
                                            flags, format, lockedBitmapData));
}

Status Bitmap::UnlockBits(BitmapData *lockedBitmapData) {
  return SetStatus(flat::GdipBitmapUnlockBits(reinterpret_cast<flat::GpBitmap *>(m_nativeImage),
                                              lockedBitmapData));
}

Graphics::Graphics(Image *image) {
  // A null image gives InvalidParameter before NativeImage is called on it. m_nativeGraphics then
  // stays null and the destructor skips it.
  Status status = image != nullptr ? EnsureStarted() : InvalidParameter;
  if (status == Ok)
    status = flat::GdipGetImageGraphicsContext(image->NativeImage(), &m_nativeGraphics);
  SetStatus(status);
}

Graphics::~Graphics() {
  if (m_nativeGraphics != nullptr) flat::GdipDeleteGraphics(m_nativeGraphics);
}

Status Graphics::SetStatus(Status status) const {
  if (status != Ok) m_lastResult = status;
  return status;
}

Status Graphics::GetLastStatus() const {
  const Status status = m_lastResult;
  m_lastResult = Ok;
  return status;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  return SetStatus(flat::GdipSetSmoothingMode(m_nativeGraphics, mode));
}

Status Graphics::SetCompositingMode(CompositingMode mode) {
  return SetStatus(flat::GdipSetCompositingMode(m_nativeGraphics, mode));
}

Status Graphics::DrawImage(Image *image, int x, int y, int width, int height) {
  return SetStatus(flat::GdipDrawImageRectI(
      m_nativeGraphics, image != nullptr ? image->NativeImage() : nullptr, x, y, width, height));
}

}  // namespace Gdiplus
