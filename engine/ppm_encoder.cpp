// Binary PPM, converted from the picture's ARGB32 pixels a few rows at a time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/image_encoders.h"

namespace drawengine {
namespace {

// Rows are converted into one buffer of about this many bytes and handed over together.
constexpr std::size_t kChunkBytes = 256 * 1024;

// A pixel 0xAARRGGBB as 0x00BBGGRR: its red, green and blue are the three
// low bytes in memory order.
inline std::uint32_t RedGreenBlue(std::uint32_t pixel) { return __builtin_bswap32(pixel) >> 8; }

inline void Store(unsigned char *out, std::uint32_t word) { std::memcpy(out, &word, sizeof word); }

// Four pixels at a time go out as three whole words; the rest one by one.
void ConvertRow(const std::uint32_t *pixels, int width, unsigned char *out) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are stored little-endian");
  int x = 0;
  for (; x + 4 <= width; x += 4, out += 12) {
    const std::uint32_t a = RedGreenBlue(pixels[x]), b = RedGreenBlue(pixels[x + 1]),
                        c = RedGreenBlue(pixels[x + 2]), d = RedGreenBlue(pixels[x + 3]);
    Store(out, a | b << 24);
    Store(out + 4, b >> 8 | c << 16);
    Store(out + 8, c >> 16 | d << 8);
  }
  for (; x < width; ++x, out += 3) {
    const std::uint32_t pixel = pixels[x];
    out[0] = static_cast<unsigned char>(pixel >> 16);
    out[1] = static_cast<unsigned char>(pixel >> 8);
    out[2] = static_cast<unsigned char>(pixel);
  }
}

}  // namespace

HRESULT EncodePpm(cairo_surface_t *picture, const ByteSink &sink) {
  if (cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) return E_INVALIDARG;
  cairo_surface_flush(picture);
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const unsigned char *data = cairo_image_surface_get_data(picture);

  char header[64];
  const int headerLength = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", width, height);
  if (!sink(reinterpret_cast<const unsigned char *>(header), headerLength)) return E_FAIL;
  if (width == 0 || height == 0) return S_OK;

  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const int rowsPerChunk = static_cast<int>(
      std::min<std::size_t>(height, std::max<std::size_t>(1, kChunkBytes / rowBytes)));
  // Allocated without throwing: the save around the encoder removes its
  // temporary file on a failure that it is told of, not on an exception.
  std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[rowBytes * rowsPerChunk]);
  if (!chunk) return E_OUTOFMEMORY;
  for (int top = 0; top < height; top += rowsPerChunk) {
    const int rows = std::min(rowsPerChunk, height - top);
    for (int y = 0; y < rows; ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(
          data + static_cast<std::size_t>(stride) * (top + y));
      ConvertRow(row, width, chunk.get() + rowBytes * y);
    }
    if (!sink(chunk.get(), rowBytes * rows)) return E_FAIL;
  }
  return S_OK;
}

}  // namespace drawengine
