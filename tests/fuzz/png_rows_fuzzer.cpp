// Fuzz target: PNGs whose chunks are well formed, built here from the bytes,
// so that the fuzzer works on the image data as rows rather than on deflate
// streams and CRCs (which the image_bytes target rarely gets past). The PNG
// is fitted as GetBitmapFromImageFile fits it. Whatever the header and rows,
// nothing fails badly, a fitted bitmap is never larger than the maximum, and
// an image that our reader decodes in full has exactly the pixels that GDI+'s
// own decoder gives it.
//
// The bytes, in order: the fit (as in the image_bytes target); width and
// height, two bytes each, taken as 1 to 300; the bit depth, colour type and
// interlace method as they are; the number of palette entries (0: no PLTE)
// and the length of tRNS (0: none); the number of IDAT chunks the data is
// cut into, less one, of 1 to 4; the palette's bytes, then tRNS's; the rest
// is the image data before compression, the filter byte of each row
// included.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <libdeflate.h>

#include "imaging/bitmap_fit.h"
#include "imaging/bitmap_from_bytes.h"
#include "imaging/png_fast_path.h"
#include "tests/imaging/bitmap_pixels.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "png_rows_fuzzer: %s\n", what);
  std::abort();
}

std::string BigEndian(std::uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
  return out;
}

std::string Chunk(const char *type, const std::string &body) {
  const std::string typed = type + body;
  const auto crc = static_cast<std::uint32_t>(libdeflate_crc32(0, typed.data(), typed.size()));
  return BigEndian(static_cast<std::uint32_t>(body.size())) + typed + BigEndian(crc);
}

std::string Compressed(const unsigned char *data, std::size_t size) {
  static libdeflate_compressor *compressor = libdeflate_alloc_compressor(1);
  std::string out(libdeflate_zlib_compress_bound(compressor, size), '\0');
  out.resize(libdeflate_zlib_compress(compressor, data, size, &out[0], out.size()));
  return out;
}

// Reads the fields of the input in turn; zeros once it runs out.
class Fields {
 public:
  Fields(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
  unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::string Bytes(std::size_t count) {
    const std::size_t taken = std::min(count, m_size - m_at);
    std::string out(reinterpret_cast<const char *>(m_data + m_at), taken);
    m_at += taken;
    return out;
  }
  const std::uint8_t *Rest() const { return m_data + m_at; }
  std::size_t RestSize() const { return m_size - m_at; }

 private:
  const std::uint8_t *m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

struct Png {
  std::string bytes;
  unsigned width, height;
};

Png BuildPng(Fields &fields) {
  const unsigned width = 1 + (fields.Byte() << 8 | fields.Byte()) % 300;
  const unsigned height = 1 + (fields.Byte() << 8 | fields.Byte()) % 300;
  std::string header = BigEndian(width) + BigEndian(height);
  header += static_cast<char>(fields.Byte());  // bit depth
  header += static_cast<char>(fields.Byte());  // colour type
  header += std::string(2, '\0');              // compression and filter methods
  header += static_cast<char>(fields.Byte());  // interlace method
  const unsigned paletteEntries = fields.Byte();
  const unsigned transparencyLength = fields.Byte();
  const unsigned pieces = 1 + fields.Byte() % 4;
  std::string png = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header);
  if (paletteEntries > 0) png += Chunk("PLTE", fields.Bytes(3 * paletteEntries));
  if (transparencyLength > 0) png += Chunk("tRNS", fields.Bytes(transparencyLength));
  const std::string data = Compressed(fields.Rest(), fields.RestSize());
  std::size_t at = 0;
  for (unsigned piece = 1; piece <= pieces; ++piece) {
    const std::size_t end = data.size() * piece / pieces;
    png += Chunk("IDAT", data.substr(at, end - at));
    at = end;
  }
  return {png + Chunk("IEND", ""), width, height};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int maxWidth = 1 + (data[0] & 0x0F) * 16;
  const int maxHeight = 1 + (data[0] >> 4) * 16;
  Fields fields(data + 1, size - 1);
  const Png built = BuildPng(fields);
  const std::string &png = built.bytes;
  const int length = static_cast<int>(png.size());

  // Stretched as it is decoded, the bitmap is the fitted size, at most half
  // the image's.
  PngDecodeResult fast = DecodePngForFit(png.data(), length, maxWidth, maxHeight);
  if (fast.verdict == PngVerdict::kRead && fast.bitmap->GetWidth() == built.width &&
      fast.bitmap->GetHeight() == built.height) {
    BitmapPtr reference(BitmapFromBytes(png.data(), length));
    if (!reference) Fail("an image that GDI+ refuses was decoded");
    if (Pixels(*fast.bitmap) != Pixels(*reference)) Fail("pixels other than GDI+'s");
  }
  fast.bitmap.reset();

  BitmapPtr decoded = DecodeForFit(png.data(), length, maxWidth, maxHeight);
  if (!decoded) return 0;
  BitmapPtr fitted = FitInto(std::move(decoded), maxWidth, maxHeight);
  if (!fitted) return 0;
  const std::vector<std::uint32_t> pixels = Pixels(*fitted);
  const int width = static_cast<int>(fitted->GetWidth());
  const int height = static_cast<int>(fitted->GetHeight());
  if (width < 1 || height < 1 || width > maxWidth || height > maxHeight)
    Fail("a fitted bitmap beyond the maximum");
  if (pixels.size() != static_cast<std::size_t>(width) * height)
    Fail("a fitted bitmap whose pixels cannot be read");
  return 0;
}
