// Fuzz target: image bytes as g_fnCreateBitmapFromStream decodes them, and
// as GetBitmapFromImageFile fits them (a JPEG that the fit halves or more
// shrunk on load, a CMYK or YCCK JPEG decoded by libjpeg-turbo at any fit, a
// PNG by our own reader, stretched as it is decoded when the fit halves it,
// anything else decoded in full by GDI+, then stretched; metafiles refused)
// and locks the fitted pixels that its list is read from. Whatever the bytes,
// nothing fails badly, a fitted bitmap is never larger than the maximum, and
// its locked pixels can all be read.
//
// The first byte chooses the fit, as a maximum width and height of 1 to 16
// and of 1 to 16 times 16 pixels; the other bytes are the image.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "imaging/bitmap_fit.h"
#include "imaging/bitmap_from_bytes.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "image_bytes_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size - 1 > static_cast<size_t>(INT_MAX)) return 0;
  const int maxWidth = 1 + (data[0] & 0x0F) * 16;
  const int maxHeight = 1 + (data[0] >> 4) * 16;
  const char *image = reinterpret_cast<const char *>(data + 1);
  const int length = static_cast<int>(size - 1);

  delete BitmapFromBytes(image, length);

  std::unique_ptr<Gdiplus::Bitmap> decoded = DecodeForFit(image, length, maxWidth, maxHeight);
  if (!decoded) return 0;
  std::unique_ptr<Gdiplus::Bitmap> fitted = FitInto(std::move(decoded), maxWidth, maxHeight);
  if (!fitted) return 0;
  const int width = static_cast<int>(fitted->GetWidth());
  const int height = static_cast<int>(fitted->GetHeight());
  if (width < 1 || height < 1 || width > maxWidth || height > maxHeight)
    Fail("a fitted bitmap beyond the maximum");
  const Gdiplus::Rect all{0, 0, width, height};
  Gdiplus::BitmapData bits{};
  if (fitted->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &bits) !=
      Gdiplus::Ok) {
    return 0;
  }
  std::uint32_t mix = 0;
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const std::uint32_t *>(
        static_cast<const char *>(bits.Scan0) + std::ptrdiff_t{bits.Stride} * y);
    for (int x = 0; x < width; ++x) mix ^= row[x];
  }
  fitted->UnlockBits(&bits);
  // Keeps the reads from being left out.
  asm volatile("" : : "r"(mix));
  return 0;
}
