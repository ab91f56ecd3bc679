// Decoding a PNG with our own reader into the fitted bitmap, or leaving it to GDI+.
#include "imaging/png_fast_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imaging/bilinear_fit.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

// Rows copied as they are into the full-size bitmap.
class FullRows : public PngRowSink {
 public:
  FullRows(unsigned char *pixels, int stride, int width)
      : m_pixels(pixels), m_stride(stride), m_width(width) {}
  bool Wants(int) const override { return true; }
  void Row(int y, const std::uint32_t *pixels) override {
    std::memcpy(m_pixels + static_cast<std::ptrdiff_t>(m_stride) * y, pixels,
                static_cast<std::size_t>(m_width) * 4);
  }

 private:
  unsigned char *m_pixels;
  int m_stride;
  int m_width;
};

class FittedRows : public PngRowSink {
 public:
  explicit FittedRows(BilinearFit &fit) : m_fit(fit) {}
  bool Wants(int y) const override { return m_fit.Wants(y); }
  void Row(int y, const std::uint32_t *pixels) override { m_fit.AddRow(y, pixels); }

 private:
  BilinearFit &m_fit;
};

// A width x height 32bppARGB bitmap whose pixels decode(pixels, stride)
// fills; the reader's verdict, and no bitmap but with kRead.
template <class Decode>
PngDecodeResult DecodeInto(int width, int height, Decode &&decode) {
  const Gdiplus::PixelFormat format = Gdiplus::PixelFormat32bppARGB;
  BitmapPtr bitmap(new Gdiplus::Bitmap(width, height, format));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return {PngVerdict::kNotTaken, nullptr};
  const Gdiplus::Rect all{0, 0, width, height};
  Gdiplus::BitmapData bits{};
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, format, &bits) != Gdiplus::Ok) {
    return {PngVerdict::kNotTaken, nullptr};
  }
  const PngVerdict verdict = decode(static_cast<unsigned char *>(bits.Scan0), bits.Stride);
  if (bitmap->UnlockBits(&bits) != Gdiplus::Ok && verdict == PngVerdict::kRead) {
    return {PngVerdict::kNotTaken, nullptr};
  }
  if (verdict != PngVerdict::kRead) return {verdict, nullptr};
  return {PngVerdict::kRead, std::move(bitmap)};
}

}  // namespace

PngDecodeResult DecodePngForFit(const char *data, int size, int maxWidth, int maxHeight) {
  if (data == nullptr || size <= 0) return {PngVerdict::kNotTaken, nullptr};
  PngReader reader(reinterpret_cast<const unsigned char *>(data), static_cast<std::size_t>(size));
  const PngVerdict header = reader.ReadHeader();
  if (header != PngVerdict::kRead) return {header, nullptr};
  const int width = reader.Width();
  const int height = reader.Height();

  // Half or more in both directions: the fitted size is then the maximum.
  const bool shrunk = maxWidth > 0 && maxHeight > 0 && width >= std::int64_t{2} * maxWidth &&
                      height >= std::int64_t{2} * maxHeight;
  if (!shrunk) {
    return DecodeInto(width, height, [&](unsigned char *pixels, int stride) {
      FullRows rows(pixels, stride, width);
      return reader.ReadRows(rows);
    });
  }
  return DecodeInto(maxWidth, maxHeight, [&](unsigned char *pixels, int stride) {
    BilinearFit fit(width, height, maxWidth, maxHeight, pixels, stride);
    FittedRows rows(fit);
    return reader.ReadRows(rows);
  });
}
