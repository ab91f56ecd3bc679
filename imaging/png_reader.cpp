// Reading a PNG's chunks and inflating and unfiltering its rows into pixels.
#include "imaging/png_reader.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

#include "imaging/large_buffer.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// libpng's own limits on each dimension; it refuses larger images.
constexpr std::uint32_t kMaxDimension = 1000000;
// The most image data inflated in one piece (rows and their filter bytes).
constexpr std::uint64_t kMaxInflated = std::uint64_t{1} << 31;
// The most bytes that one byte of a deflate stream can stand for: a match of
// 258 bytes coded in two bits.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

std::uint32_t BigEndian32(const unsigned char *bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint16_t BigEndian16(const unsigned char *bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

bool IsType(const unsigned char *type, const char *name) { return std::memcmp(type, name, 4) == 0; }

bool IsLetters(const unsigned char *type) {
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = type[i] & ~0x20u;
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

std::uint32_t Pixel(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
  return alpha << 24 | red << 16 | green << 8 | blue;
}

int Channels(int colourType) {
  switch (colourType) {
    case kGrey:
    case kPalette:
      return 1;
    case kGreyAlpha:
      return 2;
    case kRgb:
      return 3;
    default:
      return 4;
  }
}

bool ValidDepth(int colourType, int depth) {
  switch (colourType) {
    case kGrey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgbAlpha:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// The zlib stream header that PNG allows: deflate, a window of at most 32K,
// no preset dictionary, a valid check. Streams with any other header are
// left to libpng, which has its own ways with some of them.
bool PlainZlibHeader(const unsigned char *bytes, std::size_t size) {
  if (size < 2) return false;
  const unsigned cmf = bytes[0], flg = bytes[1];
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && (cmf * 256 + flg) % 31 == 0;
}

unsigned char Paeth(unsigned char a, unsigned char b, unsigned char c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row's filter in place, prior being the row above (unfiltered)
// or zeros. False for an unknown filter type.
bool Unfilter(int filter, unsigned char *row, const unsigned char *prior, std::size_t size,
              std::size_t bpp) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = bpp; i < size; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
      }
      return true;
    case 2:
      for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<unsigned char>(row[i] + prior[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < bpp && i < size; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + (prior[i] >> 1));
      }
      for (std::size_t i = bpp; i < size; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < bpp && i < size; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + prior[i]);
      }
      for (std::size_t i = bpp; i < size; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
      }
      return true;
    default:
      return false;
  }
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor *decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

}  // namespace

PngReader::PngReader(const unsigned char *data, std::size_t size) : m_data(data), m_size(size) {}

PngVerdict PngReader::ReadHeader() {
  if (m_headerRead || m_data == nullptr || m_size < sizeof kSignature ||
      std::memcmp(m_data, kSignature, sizeof kSignature) != 0) {
    return PngVerdict::kNotTaken;
  }
  m_headerRead = true;
  PngVerdict verdict = ReadChunks();
  if (verdict == PngVerdict::kRead && m_colourType == kPalette && !m_hasPalette) {
    verdict = PngVerdict::kNotTaken;
  }
  if (verdict == PngVerdict::kRead) verdict = CheckImageDataSize();
  m_rowsReadable = verdict == PngVerdict::kRead;
  return verdict;
}

// Chunks are read up to the end of the image data, the run of IDAT chunks:
// libpng, as GDI+ calls it, reads no further. Critical chunks and tRNS have
// their CRC checked; other ancillary chunks are not looked at.
PngVerdict PngReader::ReadChunks() {
  std::size_t position = sizeof kSignature;
  bool first = true;
  for (;;) {
    if (!m_imageData.empty() && position == m_size) return PngVerdict::kRead;
    if (m_size - position < 8) return PngVerdict::kDamaged;
    const unsigned char *chunk = m_data + position;
    const std::uint32_t length = BigEndian32(chunk);
    const unsigned char *type = chunk + 4;
    if (length > 0x7FFFFFFFu) return PngVerdict::kDamaged;
    if (m_size - position - 8 < std::size_t{length} + 4) return PngVerdict::kDamaged;
    const bool imageData = IsType(type, "IDAT");
    if (!m_imageData.empty() && !imageData) return PngVerdict::kRead;
    if (!IsLetters(type) || first != IsType(type, "IHDR")) return PngVerdict::kNotTaken;
    first = false;
    const unsigned char *body = chunk + 8;
    const bool critical = (type[0] & 0x20) == 0;
    if (critical || IsType(type, "tRNS")) {
      const std::uint32_t crc = static_cast<std::uint32_t>(libdeflate_crc32(0, type, length + 4));
      if (crc != BigEndian32(body + length)) {
        return critical ? PngVerdict::kDamaged : PngVerdict::kNotTaken;
      }
    }
    PngVerdict verdict = PngVerdict::kRead;
    if (IsType(type, "IHDR")) {
      verdict = ReadImageHeader(body, length);
    } else if (IsType(type, "PLTE")) {
      verdict = ReadPalette(body, length);
    } else if (IsType(type, "tRNS")) {
      verdict = ReadTransparency(body, length);
    } else if (imageData) {
      m_imageData.push_back(Span{body, length});
    } else if (IsType(type, "IEND")) {
      verdict = PngVerdict::kNotTaken;  // no image data
    } else if (critical) {
      verdict = PngVerdict::kDamaged;  // a critical chunk that libpng does not know either
    }
    if (verdict != PngVerdict::kRead) return verdict;
    position += std::size_t{length} + 12;
  }
}

std::size_t PngReader::RowBytes() const {
  return static_cast<std::size_t>(
      (std::uint64_t{m_width} * Channels(m_colourType) * m_bitDepth + 7) / 8);
}

std::uint64_t PngReader::InflatedSize() const {
  return (std::uint64_t{RowBytes()} + 1) * m_height;
}

// Before anything is made for the rows: image data too short to hold them
// even at deflate's highest ratio is damaged (libpng runs out of it), and the
// rows are not inflated in one piece beyond kMaxInflated.
PngVerdict PngReader::CheckImageDataSize() const {
  std::uint64_t streamSize = 0;
  for (const Span &span : m_imageData) streamSize += span.size;
  const std::uint64_t total = InflatedSize();
  if (total > streamSize * kMostInflatedPerByte) return PngVerdict::kDamaged;
  return total > kMaxInflated ? PngVerdict::kNotTaken : PngVerdict::kRead;
}

PngVerdict PngReader::ReadImageHeader(const unsigned char *chunk, std::size_t length) {
  if (length != 13) return PngVerdict::kNotTaken;
  m_width = BigEndian32(chunk);
  m_height = BigEndian32(chunk + 4);
  m_bitDepth = chunk[8];
  m_colourType = chunk[9];
  const int compression = chunk[10], filter = chunk[11], interlace = chunk[12];
  // A header that libpng refuses (after complaining of it) is damaged;
  // interlaced images go to it.
  if (m_width == 0 || m_height == 0 || m_width > kMaxDimension || m_height > kMaxDimension ||
      !ValidDepth(m_colourType, m_bitDepth) || compression != 0 || filter != 0 || interlace > 1) {
    return PngVerdict::kDamaged;
  }
  return interlace == 0 ? PngVerdict::kRead : PngVerdict::kNotTaken;
}

// A palette is used by colour type 3 only; grey images ignore one, as libpng
// does, and colour images may carry a suggested one.
PngVerdict PngReader::ReadPalette(const unsigned char *chunk, std::size_t length) {
  if (m_colourType == kGrey || m_colourType == kGreyAlpha) return PngVerdict::kRead;
  const std::size_t entries = length / 3;
  const std::size_t most = m_colourType == kPalette ? std::size_t{1} << m_bitDepth : 256;
  if (m_hasPalette || m_hasTransparency || length % 3 != 0 || entries == 0 || entries > most) {
    return PngVerdict::kNotTaken;
  }
  m_hasPalette = true;
  m_paletteSize = static_cast<int>(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    m_palette[i] = Pixel(chunk[3 * i], chunk[3 * i + 1], chunk[3 * i + 2], 0xFF);
  }
  return PngVerdict::kRead;
}

// The transparency of palette entries, or the one transparent grey level.
// A transparent colour (GDI+ keeps such an image's alpha when its pixels are
// read but not when it is drawn), 16-bit images with a transparent level,
// 1-bit grey with one (GDI+ reads it as a black and white image and drops the
// transparency), and every transparency that libpng would complain about go
// to GDI+.
PngVerdict PngReader::ReadTransparency(const unsigned char *chunk, std::size_t length) {
  if (m_hasTransparency) return PngVerdict::kNotTaken;
  m_hasTransparency = true;
  switch (m_colourType) {
    case kPalette:
      if (!m_hasPalette || length == 0 || length > static_cast<std::size_t>(m_paletteSize)) {
        return PngVerdict::kNotTaken;
      }
      for (std::size_t i = 0; i < length; ++i) {
        m_palette[i] = (m_palette[i] & 0x00FFFFFFu) | std::uint32_t{chunk[i]} << 24;
      }
      return PngVerdict::kRead;
    case kGrey:
      if (length != 2 || m_bitDepth == 16 || m_bitDepth == 1) return PngVerdict::kNotTaken;
      m_transparentLevel = BigEndian16(chunk);
      return m_transparentLevel < (1u << m_bitDepth) ? PngVerdict::kRead : PngVerdict::kNotTaken;
    default:
      return PngVerdict::kNotTaken;
  }
}

PngVerdict PngReader::ReadRows(PngRowSink &sink) {
  if (!m_rowsReadable) return PngVerdict::kNotTaken;
  m_rowsReadable = false;  // once: the rows are unfiltered in a buffer of this call
  const int channels = Channels(m_colourType);
  const std::size_t rowBytes = RowBytes();
  const std::size_t bpp =
      static_cast<std::size_t>(channels * m_bitDepth >= 8 ? channels * m_bitDepth / 8 : 1);
  const std::uint64_t total = InflatedSize();  // within kMaxInflated: ReadHeader saw to it

  // The stream in one piece: the chunk's own bytes when there is one.
  const unsigned char *stream = m_imageData.front().data;
  std::size_t streamSize = m_imageData.front().size;
  std::unique_ptr<unsigned char[]> joined;
  if (m_imageData.size() > 1) {
    streamSize = 0;
    for (const Span &span : m_imageData) streamSize += span.size;
    joined.reset(new (std::nothrow) unsigned char[streamSize > 0 ? streamSize : 1]);
    if (!joined) return PngVerdict::kNotTaken;
    std::size_t at = 0;
    for (const Span &span : m_imageData) {
      if (span.size > 0) std::memcpy(joined.get() + at, span.data, span.size);
      at += span.size;
    }
    stream = joined.get();
  }
  if (!PlainZlibHeader(stream, streamSize)) return PngVerdict::kNotTaken;

  LargeBuffer inflated(static_cast<std::size_t>(total));
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (inflated.data() == nullptr || !decompressor) return PngVerdict::kNotTaken;
  switch (libdeflate_zlib_decompress(decompressor.get(), stream, streamSize, inflated.data(),
                                     static_cast<std::size_t>(total), nullptr)) {
    case LIBDEFLATE_SUCCESS:
      break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return PngVerdict::kNotTaken;  // more data than rows: libpng warns and decodes
    default:
      return PngVerdict::kDamaged;  // corrupt, or too little data for the rows
  }
  joined.reset();
  decompressor.reset();

  std::unique_ptr<unsigned char[]> zeros(new (std::nothrow) unsigned char[rowBytes]());
  std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[m_width]);
  if (!zeros || !pixels) return PngVerdict::kNotTaken;
  const unsigned char *prior = zeros.get();
  for (std::uint32_t y = 0; y < m_height; ++y) {
    unsigned char *row = inflated.data() + (rowBytes + 1) * y;
    if (!Unfilter(row[0], row + 1, prior, rowBytes, bpp)) return PngVerdict::kDamaged;
    if (sink.Wants(static_cast<int>(y))) {
      if (!ConvertRow(row + 1, pixels.get())) return PngVerdict::kNotTaken;
      sink.Row(static_cast<int>(y), pixels.get());
    }
    prior = row + 1;
  }
  return PngVerdict::kRead;
}

// One unfiltered row to pixels. False when a palette index is beyond the
// palette, whose pixels GDI+ leaves undefined.
bool PngReader::ConvertRow(const unsigned char *row, std::uint32_t *pixels) const {
  const std::uint32_t width = m_width;
  const int depth = m_bitDepth;
  const bool wide = depth == 16;
  const int step = wide ? 2 : 1;  // bytes per sample of 8 bits or more
  if (depth < 8) {
    // Packed samples, the leftmost in the high bits.
    const unsigned mask = (1u << depth) - 1;
    const unsigned spread = 255 / mask;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t bit = x * depth;
      const unsigned sample = (row[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
      if (m_colourType == kPalette) {
        if (sample >= static_cast<unsigned>(m_paletteSize)) return false;
        pixels[x] = m_palette[sample];
      } else {
        const unsigned level = sample * spread;
        const bool clear = m_hasTransparency && sample == m_transparentLevel;
        pixels[x] = Pixel(level, level, level, clear ? 0 : 0xFF);
      }
    }
    return true;
  }
  switch (m_colourType) {
    case kGrey:
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned level = row[x * step];
        const bool clear = m_hasTransparency && level == m_transparentLevel;
        pixels[x] = Pixel(level, level, level, clear ? 0 : 0xFF);
      }
      return true;
    case kPalette:
      for (std::uint32_t x = 0; x < width; ++x) {
        if (row[x] >= m_paletteSize) return false;
        pixels[x] = m_palette[row[x]];
      }
      return true;
    case kGreyAlpha:
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned char *sample = row + 2 * step * x;
        pixels[x] = Pixel(sample[0], sample[0], sample[0], sample[step]);
      }
      return true;
    case kRgb:
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned char *sample = row + 3 * step * x;
        pixels[x] = Pixel(sample[0], sample[step], sample[2 * step], 0xFF);
      }
      return true;
    default:
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned char *sample = row + 4 * step * x;
        pixels[x] = Pixel(sample[0], sample[step], sample[2 * step], sample[3 * step]);
      }
      return true;
  }
}
