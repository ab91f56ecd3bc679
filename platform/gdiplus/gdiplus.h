// The GDI+ objects the module uses, over the flat functions of libgdiplus:
// Image, Bitmap and Graphics as small classes of ours. Objects are allocated
// with GdipAlloc and freed with GdipFree (GdiplusBase), so `new` gives null
// rather than throwing when memory runs out, and whoever deletes a Bitmap
// disposes its native image. GDI+ is started once per process, on first use,
// from whichever thread comes first.
//
// libgdiplus has no stream constructor of its own, so a Bitmap made from an
// IStream is decoded through GdipLoadImageFromDelegate_linux reading that
// stream; like the system's Bitmap it keeps a reference to the stream for
// its whole life.
#pragma once

#include "platform/com/objidl.h"
#include "platform/gdiplus/gdiplus_flat.h"

namespace Gdiplus {

// Starts GDI+ the first time it is called; later calls give the first
// call's status. Thread-safe.
Status EnsureStarted();

class GdiplusBase {
 public:
  // libgdiplus allocates nothing before it has started.
  static void *operator new(std::size_t size) noexcept {
    return EnsureStarted() == Ok ? flat::GdipAlloc(size) : nullptr;
  }
  static void operator delete(void *pointer) noexcept { flat::GdipFree(pointer); }
  static void *operator new[](std::size_t) = delete;
  static void operator delete[](void *) = delete;
};

class Image : public GdiplusBase {
 public:
  virtual ~Image();
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;

  // The status of the last failed operation, or Ok; reading it resets it.
  Status GetLastStatus() const;
  ImageType GetType() const;
  UINT GetWidth() const;
  UINT GetHeight() const;
  flat::GpImage *NativeImage() const { return m_nativeImage; }

 protected:
  Image() = default;
  Status SetStatus(Status status) const;

  flat::GpImage *m_nativeImage = nullptr;
  mutable Status m_lastResult = Ok;
};

class Bitmap : public Image {
 public:
  // Decodes the image in stream, from its current position. Embedded colour
  // management is not provided: useEmbeddedColorManagement must be FALSE.
  Bitmap(IStream *stream, BOOL useEmbeddedColorManagement);
  // An empty width x height bitmap.
  Bitmap(int width, int height, PixelFormat format);
  ~Bitmap() override;

  Status LockBits(const Rect *rect, UINT flags, PixelFormat format, BitmapData *lockedBitmapData);
  Status UnlockBits(BitmapData *lockedBitmapData);

 private:
  IStream *m_stream = nullptr;
};

class Graphics : public GdiplusBase {
 public:
  explicit Graphics(Image *image);
  ~Graphics();
  Graphics(const Graphics &) = delete;
  Graphics &operator=(const Graphics &) = delete;

  Status GetLastStatus() const;
  Status SetSmoothingMode(SmoothingMode mode);
  Status SetCompositingMode(CompositingMode mode);
  Status DrawImage(Image *image, int x, int y, int width, int height);

 private:
  Status SetStatus(Status status) const;

  flat::GpGraphics *m_nativeGraphics = nullptr;
  mutable Status m_lastResult = Ok;
};

}  // namespace Gdiplus
