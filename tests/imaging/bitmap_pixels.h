// The pixels of a GDI+ bitmap as the module lists them, for comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

// The 32-bit ARGB pixels of a bitmap, rows from the top; none when they
// cannot be locked.
inline std::vector<std::uint32_t> Pixels(Gdiplus::Bitmap &bitmap) {
  const int width = static_cast<int>(bitmap.GetWidth());
  const int height = static_cast<int>(bitmap.GetHeight());
  const Gdiplus::Rect all{0, 0, width, height};
  Gdiplus::BitmapData bits{};
  std::vector<std::uint32_t> pixels;
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &bits) !=
      Gdiplus::Ok) {
    return pixels;
  }
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const std::uint32_t *>(
        static_cast<const char *>(bits.Scan0) + std::ptrdiff_t{bits.Stride} * y);
    pixels.insert(pixels.end(), row, row + width);
  }
  bitmap.UnlockBits(&bits);
  return pixels;
}
