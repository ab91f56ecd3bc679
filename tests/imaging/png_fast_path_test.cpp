// The PNG reader's fast path against GDI+'s own decoder (libgdiplus over
// libpng) on the same bytes: every colour type and bit depth, palettes and
// transparency, every filter type, decoded in full and reduced for a fit;
// what it leaves to GDI+; damaged data refused without a word on standard
// error. The PNGs are encoded here, with libdeflate.
#include "imaging/png_fast_path.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap_fit.h"
#include "imaging/bitmap_from_bytes.h"
#include "tests/imaging/bitmap_pixels.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

constexpr int kWidth = 200;
constexpr int kHeight = 150;

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

struct Kind {
  const char *name;
  int colourType;
  int depth;
  bool transparency;  // a tRNS chunk
};

const Kind kKinds[] = {
    {"palette, 1 bit", kPalette, 1, false},
    {"palette, 2 bits", kPalette, 2, false},
    {"palette, 4 bits, transparency", kPalette, 4, true},
    {"palette, 8 bits", kPalette, 8, false},
    {"palette, 8 bits, transparency", kPalette, 8, true},
    {"grey, 1 bit", kGrey, 1, false},
    {"grey, 2 bits, a transparent level", kGrey, 2, true},
    {"grey, 4 bits", kGrey, 4, false},
    {"grey, 8 bits", kGrey, 8, false},
    {"grey, 8 bits, a transparent level", kGrey, 8, true},
    {"grey, 16 bits", kGrey, 16, false},
    {"grey and alpha, 8 bits", kGreyAlpha, 8, false},
    {"grey and alpha, 16 bits", kGreyAlpha, 16, false},
    {"RGB, 8 bits", kRgb, 8, false},
    {"RGB, 16 bits", kRgb, 16, false},
    {"RGBA, 8 bits", kRgbAlpha, 8, false},
    {"RGBA, 16 bits", kRgbAlpha, 16, false},
};

const Kind kPlainRgb = {"RGB, 8 bits", kRgb, 8, false};
const Kind kPalette2 = {"palette, 2 bits", kPalette, 2, false};

int Channels(int colourType) {
  return colourType == kRgb ? 3 : colourType == kGreyAlpha ? 2 : colourType == kRgbAlpha ? 4 : 1;
}

int PaletteSize(int depth) { return depth == 8 ? 200 : 1 << depth; }

// Sample c of pixel (x, y): smooth ramps with some noise, so that reduced
// and stretched images stay comparable; 16-bit samples carry noise in their
// low byte, so that how it is dropped shows.
unsigned Sample(const Kind &kind, int x, int y, int c) {
  const unsigned noise =
      (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^
       static_cast<unsigned>(c) * 83492791u) >>
      7;
  const unsigned smooth =
      (255 * x / (kWidth - 1) * (c + 1) + 255 * y / (kHeight - 1) * (3 - c)) / 4;
  const unsigned level = smooth * 247 / 255 + noise % 9;
  if (kind.colourType == kPalette) return level * PaletteSize(kind.depth) / 256;
  if (kind.depth == 16) return level << 8 | (noise & 0xFF);
  return level >> (8 - kind.depth);
}

std::string BigEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

std::string Chunk(const std::string &type, const std::string &body) {
  const std::string typed = type + body;
  return BigEndian(static_cast<std::uint32_t>(body.size()), 4) + typed +
         BigEndian(static_cast<std::uint32_t>(libdeflate_crc32(0, typed.data(), typed.size())), 4);
}

std::string Compress(const std::string &bytes) {
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
      libdeflate_alloc_compressor(6), libdeflate_free_compressor);
  std::string out(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()), '\0');
  out.resize(
      libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), &out[0], out.size()));
  return out;
}

unsigned char Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The row's bytes under filter type filter, after its filter byte.
std::string Filtered(int filter, const std::string &row, const std::string &prior, int bpp) {
  std::string out(1, static_cast<char>(filter));
  for (size_t i = 0; i < row.size(); ++i) {
    const int raw = static_cast<unsigned char>(row[i]);
    const int left = i >= static_cast<size_t>(bpp) ? static_cast<unsigned char>(row[i - bpp]) : 0;
    const int up = static_cast<unsigned char>(prior[i]);
    const int upLeft =
        i >= static_cast<size_t>(bpp) ? static_cast<unsigned char>(prior[i - bpp]) : 0;
    const int predicted = filter == 1   ? left
                          : filter == 2 ? up
                          : filter == 3 ? (left + up) / 2
                          : filter == 4 ? Paeth(left, up, upLeft)
                                        : 0;
    out += static_cast<char>((raw - predicted) & 0xFF);
  }
  return out;
}

struct Encoding {
  int firstFilter = 0;  // row y is filtered with type (firstFilter + y) % 5
  bool interlaced = false;
  int badFilterRow = -1;  // a row whose filter byte is 5, which no decoder knows
  int rowsLeftOut = 0;    // rows missing from the end of the image data
};

// The rows of pixels (x0 + dx * i, y) for the given columns, packed.
std::string PackedRow(const Kind &kind, int y, int x0, int dx) {
  std::string row;
  unsigned bits = 0, filled = 0;
  for (int x = x0; x < kWidth; x += dx) {
    for (int c = 0; c < Channels(kind.colourType); ++c) {
      const unsigned sample = Sample(kind, x, y, c);
      if (kind.depth == 16) {
        row += static_cast<char>(sample >> 8);
        row += static_cast<char>(sample & 0xFF);
        continue;
      }
      bits = bits << kind.depth | sample;
      filled += kind.depth;
      if (filled == 8) {
        row += static_cast<char>(bits);
        bits = filled = 0;
      }
    }
  }
  if (filled > 0) row += static_cast<char>(bits << (8 - filled));
  return row;
}

// The filtered rows of the image, or of each Adam7 pass in turn.
std::string ImageData(const Kind &kind, const Encoding &encoding) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  const std::vector<Pass> passes =
      encoding.interlaced
          ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
          : std::vector<Pass>{{0, 0, 1, 1}};
  const int bpp = std::max(1, Channels(kind.colourType) * kind.depth / 8);
  std::string data;
  int row = 0;
  for (const Pass &pass : passes) {
    if (pass.x0 >= kWidth) continue;
    std::string prior;
    for (int y = pass.y0; y < kHeight - (encoding.interlaced ? 0 : encoding.rowsLeftOut);
         y += pass.dy, ++row) {
      const std::string packed = PackedRow(kind, y, pass.x0, pass.dx);
      if (prior.empty()) prior.assign(packed.size(), '\0');
      std::string filtered = Filtered((encoding.firstFilter + row) % 5, packed, prior, bpp);
      if (row == encoding.badFilterRow) filtered[0] = 5;
      data += filtered;
      prior = packed;
    }
  }
  return data;
}

// Colours that change gradually with the index, as a photograph's palette.
std::string Palette(const Kind &kind) {
  std::string palette;
  const int size = PaletteSize(kind.depth);
  for (int i = 0; i < size; ++i) {
    palette += static_cast<char>(255 * i / (size - 1));
    palette += static_cast<char>(255 - 200 * i / (size - 1));
    palette += static_cast<char>(64 + 128 * i / (size - 1));
  }
  return palette;
}

// The tRNS chunk's body: half the palette's entries with various alphas; the
// grey level or colour of pixel (3, 4).
std::string Transparency(const Kind &kind) {
  std::string body;
  if (kind.colourType == kPalette) {
    const int entries = PaletteSize(kind.depth) / 2;
    for (int i = 0; i < entries; ++i) body += static_cast<char>(255 * i / entries);
    return body;
  }
  for (int c = 0; c < Channels(kind.colourType); ++c) body += BigEndian(Sample(kind, 3, 4, c), 2);
  return body;
}

std::string Header(const Kind &kind, bool interlaced) {
  return BigEndian(kWidth, 4) + BigEndian(kHeight, 4) + static_cast<char>(kind.depth) +
         static_cast<char>(kind.colourType) + std::string(2, '\0') +
         static_cast<char>(interlaced ? 1 : 0);
}

std::string EncodePng(const Kind &kind, const Encoding &encoding = Encoding()) {
  std::string png = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", Header(kind, encoding.interlaced));
  png += Chunk("gAMA", BigEndian(45455, 4));  // not applied by either decoder
  if (kind.colourType == kPalette) png += Chunk("PLTE", Palette(kind));
  if (kind.transparency) png += Chunk("tRNS", Transparency(kind));
  const std::string data = Compress(ImageData(kind, encoding));
  // The image data in two chunks, as encoders split it.
  png +=
      Chunk("IDAT", data.substr(0, data.size() / 3)) + Chunk("IDAT", data.substr(data.size() / 3));
  return png + Chunk("IEND", "");
}

// A PNG of one IDAT chunk holding data, already compressed.
std::string PlainPng(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                     const std::string &data) {
  const std::string header = BigEndian(width, 4) + BigEndian(height, 4) +
                             static_cast<char>(depth) + static_cast<char>(colourType) +
                             std::string(3, '\0');
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", data) + Chunk("IEND", "");
}

PngDecodeResult FastPath(const std::string &png, int maxWidth, int maxHeight) {
  return DecodePngForFit(png.data(), static_cast<int>(png.size()), maxWidth, maxHeight);
}

BitmapPtr Gdiplus(const std::string &png) {
  BitmapPtr bitmap(BitmapFromBytes(png.data(), static_cast<int>(png.size())));
  return bitmap;
}

BitmapPtr Fitted(BitmapPtr decoded, int maxWidth, int maxHeight) {
  return decoded ? FitInto(std::move(decoded), maxWidth, maxHeight) : nullptr;
}

// The mean difference of the channels of two lists of pixels.
double MeanDifference(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b) {
  double total = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      total +=
          std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF));
    }
  }
  return a.empty() ? 0 : total / (4.0 * a.size());
}

// What run writes on standard error (file descriptor 2).
std::string StandardErrorOf(const std::function<void()> &run) {
  std::fflush(stderr);
  FILE *capture = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  run();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

TEST(PngFastPath, EveryKindDecodesToGdiplusPixels) {
  int index = 0;
  for (const Kind &kind : kKinds) {
    const std::string png = EncodePng(kind, Encoding{index++ % 5});
    const std::vector<std::uint32_t> reference = Pixels(*Gdiplus(png));
    ASSERT_EQ(reference.size(), size_t{kWidth} * kHeight) << kind.name;
    PngDecodeResult fast = FastPath(png, kWidth, kHeight);
    ASSERT_EQ(fast.verdict, PngVerdict::kRead) << kind.name;
    EXPECT_EQ(Pixels(*fast.bitmap), reference) << kind.name;
    // Stretched by less than half: the same bitmap reaches the same stretch.
    const int fitWidth = kWidth * 3 / 4, fitHeight = kHeight * 3 / 4;
    EXPECT_EQ(Pixels(*Fitted(std::move(fast.bitmap), fitWidth, fitHeight)),
              Pixels(*Fitted(Gdiplus(png), fitWidth, fitHeight)))
        << kind.name;
  }
}

// Shrunk by half or more in both directions, the image is stretched to the
// fitted size as it is decoded, in place of GDI+'s stretch of the full image.
TEST(PngFastPath, StretchedAsItIsDecodedWithinALevelOfGdiplus) {
  struct Fit {
    int maxWidth, maxHeight;
    bool stretched;  // by the fast path; else decoded in full, for GDI+
  } fits[] = {
      {100, 75, true},   // halved exactly
      {40, 30, true},    // by 5
      {45, 35, true},    // by 4.4 and 4.3
      {30, 22, true},    // by 6.7 and 6.8
      {101, 75, false},  // less than halved in width
  };
  for (const Kind &kind : kKinds) {
    const std::string png = EncodePng(kind);
    for (const Fit &fit : fits) {
      PngDecodeResult fast = FastPath(png, fit.maxWidth, fit.maxHeight);
      ASSERT_EQ(fast.verdict, PngVerdict::kRead) << kind.name;
      const UINT width = fit.stretched ? fit.maxWidth : kWidth;
      EXPECT_EQ(fast.bitmap->GetWidth(), width) << kind.name << ", " << fit.maxWidth;
      const std::vector<std::uint32_t> ours =
          Pixels(*Fitted(std::move(fast.bitmap), fit.maxWidth, fit.maxHeight));
      const std::vector<std::uint32_t> reference =
          Pixels(*Fitted(Gdiplus(png), fit.maxWidth, fit.maxHeight));
      ASSERT_EQ(ours.size(), reference.size()) << kind.name;
      EXPECT_LE(MeanDifference(ours, reference), 1.0) << kind.name << ", " << fit.maxWidth;
    }
  }
}

// Where each output pixel's taps fall, and with what weights, shows in an
// image transparent but for one line: GDI+'s stretch computes the points in
// fixed point, and a tap off by the least step takes 1/128 of a neighbour,
// which after unpremultiplying is a pixel of full colour in place of none.
TEST(PngFastPath, StretchedTapsFallWhereGdiplusPutsThem) {
  struct Case {
    int source, fitted;  // lines
  } cases[] = {{69, 9}, {66, 18}, {70, 22}, {7, 3}, {200, 45}};
  for (const Case &c : cases) {
    for (const bool across : {false, true}) {  // the line a row, or a column
      const int width = across ? c.source : 2, height = across ? 2 : c.source;
      const int maxWidth = across ? c.fitted : 1, maxHeight = across ? 1 : c.fitted;
      for (int line = 0; line < c.source; ++line) {
        std::string rows;
        for (int y = 0; y < height; ++y) {
          rows += '\0';
          for (int x = 0; x < width; ++x) {
            const bool opaque = (across ? x : y) == line;
            rows += std::string(3, '\xC0') + (opaque ? '\xFF' : '\0');
          }
        }
        const std::string png = PlainPng(width, height, 8, kRgbAlpha, Compress(rows));
        PngDecodeResult fast = FastPath(png, maxWidth, maxHeight);
        ASSERT_EQ(fast.verdict, PngVerdict::kRead);
        EXPECT_EQ(Pixels(*fast.bitmap), Pixels(*Fitted(Gdiplus(png), maxWidth, maxHeight)))
            << c.source << " to " << c.fitted << (across ? " across" : " down") << ", line "
            << line;
      }
    }
  }
}

// Damaged data that GDI+ refuses too: refused here, and nothing printed.
TEST(PngFastPath, DamagedDataIsRefusedQuietly) {
  const Kind &rgb = kPlainRgb;
  const std::string png = EncodePng(rgb);
  const size_t idat = png.find("IDAT") - 4;
  auto flipped = [](std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
  };
  // The header's byte at (from the chunk's start) changed, its CRC kept true.
  auto header = [&png](size_t at, char value) {
    std::string bytes = png;
    std::string body = png.substr(16, 13);
    body[at] = value;
    return bytes.replace(8, 25, Chunk("IHDR", body));
  };
  const std::string withPalette = EncodePng(kPalette2);
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"cut in the header", png.substr(0, 20)},
      {"cut before the image data", png.substr(0, idat)},
      {"cut in the image data", png.substr(0, png.size() * 2 / 3)},
      {"header's CRC", flipped(png, 29)},
      {"a zero height", header(7, 0)},
      {"a width over libpng's limit", header(1, 0x10)},
      {"a bit depth its colour type does not have", header(8, 4)},
      {"an unknown colour type", header(9, 1)},
      {"an unknown filter method", header(11, 64)},
      {"an unknown interlace method", header(12, 2)},
      {"image data's CRC", flipped(png, png.find("IDAT", idat + 8) - 1)},
      {"palette's CRC", flipped(withPalette, withPalette.find("PLTE") + 10)},
      {"an unknown filter type", EncodePng(rgb, Encoding{0, false, 7})},
      {"rows missing", EncodePng(rgb, Encoding{0, false, -1, 3})},
      {"data that does not inflate", flipped(png, idat + 8 + 40)},
      {"an unknown critical chunk", png.substr(0, idat) + Chunk("ABCD", "x") + png.substr(idat)},
  };
  for (const Case &c : cases) {
    PngDecodeResult fast;
    BitmapPtr decoded;
    EXPECT_EQ(StandardErrorOf([&] {
                fast = FastPath(c.bytes, 800, 600);
                decoded = DecodeForFit(c.bytes.data(), static_cast<int>(c.bytes.size()), 800, 600);
              }),
              "")
        << c.name;
    EXPECT_EQ(fast.verdict, PngVerdict::kDamaged) << c.name;
    EXPECT_EQ(decoded, nullptr) << c.name;
    StandardErrorOf([&] { EXPECT_EQ(Gdiplus(c.bytes), nullptr) << c.name << ": GDI+ decodes it"; });
  }
}

// What the reader leaves to GDI+ is decoded by it as before.
TEST(PngFastPath, WhatItDoesNotTakeGoesToGdiplus) {
  const Kind &rgb = kPlainRgb;
  const Kind grey16 = {"grey, 16 bits, a transparent level", kGrey, 16, true};
  const Kind grey1 = {"grey, 1 bit, a transparent level", kGrey, 1, true};
  const Kind rgbTransparent = {"RGB, a transparent colour", kRgb, 8, true};
  std::string outOfPalette = EncodePng(kPalette2);
  const std::string smallPalette = Chunk("PLTE", Palette(kPalette2).substr(0, 6));
  outOfPalette.replace(outOfPalette.find("PLTE") - 4, smallPalette.size() + 6, smallPalette);
  struct Case {
    const char *name;
    std::string bytes;
    bool samePixels;  // GDI+'s pixels are defined, and match the image's
  } cases[] = {
      {"interlaced", EncodePng(rgb, Encoding{0, true}), true},
      {"16 bits with a transparent level", EncodePng(grey16), true},
      // GDI+ reads it as black and white, without the transparency.
      {"1 bit with a transparent level", EncodePng(grey1), true},
      {"a transparent colour", EncodePng(rgbTransparent), true},
      {"palette indices beyond the palette", outOfPalette, false},
      {"not a PNG", "GIF89a", false},
  };
  const std::vector<std::uint32_t> plain = Pixels(*Gdiplus(EncodePng(rgb)));
  for (const Case &c : cases) {
    EXPECT_EQ(FastPath(c.bytes, 800, 600).verdict, PngVerdict::kNotTaken) << c.name;
    if (!c.samePixels) continue;
    BitmapPtr decoded = DecodeForFit(c.bytes.data(), static_cast<int>(c.bytes.size()), 800, 600);
    ASSERT_NE(decoded, nullptr) << c.name;
    EXPECT_EQ(Pixels(*decoded), Pixels(*Gdiplus(c.bytes))) << c.name;
  }
  EXPECT_EQ(Pixels(*DecodeForFit(cases[0].bytes.data(), static_cast<int>(cases[0].bytes.size()),
                                 800, 600)),
            plain);
}

// A header that declares more rows than the image data can hold even at
// deflate's highest ratio is refused before a bitmap is made for them: a
// bitmap of the declared size could take GBs, or be more than GDI+ holds.
TEST(PngFastPath, RowsTheImageDataCannotHoldAreRefusedFirst) {
  struct Case {
    const char *name;
    std::uint32_t width, height;
    int depth, colourType;
    int maxWidth, maxHeight;
  } cases[] = {
      {"20000 x 20000 RGBA, decoded in full", 20000, 20000, 8, kRgbAlpha, 20000, 20000},
      {"20000 x 20000 RGBA, stretched", 20000, 20000, 8, kRgbAlpha, 800, 600},
      {"a bitmap larger than GDI+ holds", 50000, 50000, 1, kGrey, 50000, 50000},
      {"more than 2 GiB of rows", 1000000, 1000000, 16, kRgbAlpha, 800, 600},
  };
  const std::string data = Compress(std::string(1000, '\0'));
  for (const Case &c : cases) {
    const std::string png = PlainPng(c.width, c.height, c.depth, c.colourType, data);
    PngDecodeResult fast;
    BitmapPtr decoded;
    EXPECT_EQ(StandardErrorOf([&] {
                fast = FastPath(png, c.maxWidth, c.maxHeight);
                decoded = DecodeForFit(png.data(), static_cast<int>(png.size()), c.maxWidth,
                                       c.maxHeight);
              }),
              "")
        << c.name;
    EXPECT_EQ(fast.verdict, PngVerdict::kDamaged) << c.name;
    EXPECT_EQ(decoded, nullptr) << c.name;
  }
}

// Ends that GDI+ does not read: a missing or damaged IEND, bytes after it.
TEST(PngFastPath, NothingAfterTheImageDataIsRead) {
  const std::string png = EncodePng(kPlainRgb);
  const std::string body = png.substr(0, png.size() - 12);
  const std::vector<std::uint32_t> reference = Pixels(*Gdiplus(png));
  for (const std::string &bytes :
       {body, body + Chunk("IEND", "").substr(0, 11) + "?", png + "trailing bytes"}) {
    PngDecodeResult fast = FastPath(bytes, 800, 600);
    ASSERT_EQ(fast.verdict, PngVerdict::kRead);
    EXPECT_EQ(Pixels(*fast.bitmap), reference);
  }
}

}  // namespace
