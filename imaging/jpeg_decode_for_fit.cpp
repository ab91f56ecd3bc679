// libjpeg-turbo's decode of the JPEGs that GDI+ would decode slowly or wrongly.
#include "imaging/jpeg_decode_for_fit.h"

#include <climits>
#include <cstdint>

#include "imaging/scaled_jpeg_decoder.h"

namespace {

// The start of every JPEG stream: the start-of-image marker, then a marker.
bool LooksLikeJpeg(const char *data, int size) {
  return size >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
         static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

// The pixels of a started decoder in a new bitmap, or null.
std::unique_ptr<Gdiplus::Bitmap> ReadIntoBitmap(ScaledJpegDecoder &decoder, int width,
                                                int height) {
  // libgdiplus counts a bitmap's bytes in an int.
  if (std::int64_t{4} * width * height > INT_MAX) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(
      new Gdiplus::Bitmap(width, height, Gdiplus::PixelFormat32bppPARGB));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  const Gdiplus::Rect all{0, 0, width, height};
  Gdiplus::BitmapData bits{};
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppPARGB, &bits) !=
      Gdiplus::Ok) {
    return nullptr;
  }
  const bool decoded = decoder.ReadPixels(static_cast<unsigned char *>(bits.Scan0), bits.Stride);
  if (bitmap->UnlockBits(&bits) != Gdiplus::Ok || !decoded) return nullptr;
  return bitmap;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> DecodeJpegForFit(const char *data, int size, int maxWidth,
                                                  int maxHeight, bool *ink) {
  *ink = false;
  if (data == nullptr || !LooksLikeJpeg(data, size)) return nullptr;
  ScaledJpegDecoder decoder(reinterpret_cast<const unsigned char *>(data),
                            static_cast<std::size_t>(size));
  if (!decoder.ReadHeader()) return nullptr;
  *ink = decoder.HoldsInk();
  // Half or more in both directions: the fitted size is then the maximum.
  const bool halved = maxWidth > 0 && maxHeight > 0 &&
                      decoder.ImageWidth() >= std::int64_t{2} * maxWidth &&
                      decoder.ImageHeight() >= std::int64_t{2} * maxHeight;
  if (!halved && !*ink) return nullptr;
  int width = 0;
  int height = 0;
  const bool started = halved ? decoder.Start(maxWidth, maxHeight, &width, &height)
                              : decoder.Start(decoder.ImageWidth(), decoder.ImageHeight(), &width,
                                              &height);
  if (!started) return nullptr;
  return ReadIntoBitmap(decoder, width, height);
}
