// A PNG reader of our own for the common, clean cases: non-interlaced images
// of every colour type and bit depth, with palette transparency or a
// transparent grey level, decoded into rows of blue, green, red, alpha bytes with the
// pixels GDI+ (libgdiplus over libpng) gives for them: 16-bit samples keep
// their high byte, grey levels of fewer bits are spread over 0 to 255, gamma
// and colour chunks are not applied. The image data is inflated in one go by
// libdeflate and unfiltered in place.
//
// Anything it does not take is left to GDI+ (kNotTaken); data that GDI+
// refuses as well (cut short, a header that libpng refuses, a critical chunk
// whose CRC does not match, image data too short for the rows or that does
// not inflate or unfilter) is reported as kDamaged (by ReadHeader, before
// anything is made for the rows, when the sizes show it), so that the caller
// can answer without GDI+, whose libpng would print its complaint on standard
// error. Nothing here prints anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PngVerdict { kRead, kNotTaken, kDamaged };

// Receives the decoded rows, from the top.
class PngRowSink {
 public:
  // Whether row y is to be converted and handed on at all.
  virtual bool Wants(int y) const = 0;
  // Row y: its width in pixels, each as the bytes blue, green, red, alpha
  // (0xAARRGGBB in a little-endian word). Valid during the call only.
  virtual void Row(int y, const std::uint32_t *pixels) = 0;

 protected:
  ~PngRowSink() = default;
};

class PngReader {
 public:
  // data must stay valid, unchanged, for the reader's life.
  PngReader(const unsigned char *data, std::size_t size);

  // Reads the chunks up to the end of the image data, and weighs the image
  // data against the rows it is to hold.
  PngVerdict ReadHeader();
  int Width() const { return static_cast<int>(m_width); }
  int Height() const { return static_cast<int>(m_height); }

  // After a ReadHeader that gave kRead: decodes the image, handing each row
  // that it wants to sink. On any other verdict the rows handed so far are to be dropped.
  PngVerdict ReadRows(PngRowSink &sink);

 private:
  struct Span {
    const unsigned char *data;
    std::size_t size;
  };

  PngVerdict ReadChunks();
  PngVerdict ReadImageHeader(const unsigned char *chunk, std::size_t length);
  PngVerdict ReadPalette(const unsigned char *chunk, std::size_t length);
  PngVerdict ReadTransparency(const unsigned char *chunk, std::size_t length);
  std::size_t RowBytes() const;         // of one row, without its filter byte
  std::uint64_t InflatedSize() const;   // every row with its filter byte
  PngVerdict CheckImageDataSize() const;
  bool ConvertRow(const unsigned char *row, std::uint32_t *pixels) const;

  const unsigned char *m_data;
  std::size_t m_size;
  bool m_headerRead = false;
  bool m_rowsReadable = false;  // after a ReadHeader that gave kRead
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  int m_bitDepth = 0;
  int m_colourType = 0;
  bool m_hasPalette = false;
  bool m_hasTransparency = false;
  int m_paletteSize = 0;
  std::uint32_t m_palette[256] = {};     // colour type 3: the pixels, alpha from tRNS
  std::uint16_t m_transparentLevel = 0;  // colour type 0
  std::vector<Span> m_imageData;         // the IDAT chunks' contents, in order
};
