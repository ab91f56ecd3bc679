// The JPEGs libjpeg-turbo decodes for a fit: which are decoded at a reduced
// scale, at what scale, with what pixels; CMYK and YCCK at any fit, with
// their colours; and that everything else reaches GDI+'s full decode. The
// JPEGs are encoded here with libjpeg, in memory.
#include "imaging/jpeg_decode_for_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap_fit.h"
#include "imaging/libjpeg.h"
#include "tests/imaging/bitmap_pixels.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

// kCmyk as Adobe writes it (an APP14 marker saying so), kBareCmyk the same
// values without the marker, kYcck CMYK with its colour transformed.
enum class Form { kBaseline, kProgressive, kGray, kCmyk, kRgb, kBareCmyk, kYcck };

bool IsInk(Form form) { return form == Form::kCmyk || form == Form::kBareCmyk || form == Form::kYcck; }

// The colour of the test picture at (x, y) in (red, green, blue): smooth
// ramps, so that decoding at any scale gives about the same colours.
void Colour(int x, int y, int *red, int *green, int *blue) {
  *red = 255 * x / (kWidth - 1);
  *green = 255 * y / (kHeight - 1);
  *blue = 64 + 128 * (x + y) / (kWidth + kHeight - 2);
}

// The bytes of one pixel, as many as the form has components.
using PixelFill = std::function<void(int x, int y, unsigned char *pixel)>;

// width x height pixels, encoded as a JPEG of the given form.
std::string EncodeJpeg(Form form, int width, int height, int quality, const PixelFill &fill) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = form == Form::kGray ? 1 : IsInk(form) ? 4 : 3;
  cinfo.in_color_space = form == Form::kGray ? JCS_GRAYSCALE : IsInk(form) ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (form == Form::kRgb) jpeg_set_colorspace(&cinfo, JCS_RGB);  // no YCbCr transform
  if (form == Form::kProgressive) jpeg_simple_progression(&cinfo);
  if (form == Form::kYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  if (form == Form::kBareCmyk) cinfo.write_Adobe_marker = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) fill(x, y, &row[static_cast<size_t>(x) * cinfo.input_components]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<char *>(buffer), size);
  std::free(buffer);
  return bytes;
}

// kWidth x kHeight of the test picture, encoded as a JPEG of the given form.
std::string EncodePicture(Form form) {
  return EncodeJpeg(form, kWidth, kHeight, 92, [form](int x, int y, unsigned char *pixel) {
    int red, green, blue;
    Colour(x, y, &red, &green, &blue);
    if (form == Form::kGray) {
      pixel[0] = static_cast<unsigned char>((red + green + blue) / 3);
      return;
    }
    pixel[0] = static_cast<unsigned char>(red);
    pixel[1] = static_cast<unsigned char>(green);
    pixel[2] = static_cast<unsigned char>(blue);
    // As Adobe writes ink, inverted: 255 is none, so no black leaves the
    // colours as they are.
    if (IsInk(form)) pixel[3] = 255;
  });
}

const std::string &Jpeg(Form form) {
  static const std::string forms[] = {
      EncodePicture(Form::kBaseline), EncodePicture(Form::kProgressive),
      EncodePicture(Form::kGray),     EncodePicture(Form::kCmyk),
      EncodePicture(Form::kRgb),      EncodePicture(Form::kBareCmyk),
      EncodePicture(Form::kYcck)};
  return forms[static_cast<int>(form)];
}

struct Size {
  int width;
  int height;
  bool operator==(const Size &other) const {
    return width == other.width && height == other.height;
  }
};

std::ostream &operator<<(std::ostream &out, const Size &size) {
  return out << size.width << " x " << size.height;
}

// The size of a bitmap, 0 x 0 for none.
Size SizeOf(const BitmapPtr &bitmap) {
  if (!bitmap) return {0, 0};
  return {static_cast<int>(bitmap->GetWidth()), static_cast<int>(bitmap->GetHeight())};
}

BitmapPtr Shrink(const std::string &bytes, int maxWidth, int maxHeight, bool *ink = nullptr) {
  bool holdsInk = false;
  BitmapPtr bitmap = DecodeJpegForFit(bytes.data(), static_cast<int>(bytes.size()), maxWidth,
                                      maxHeight, &holdsInk);
  if (ink != nullptr) *ink = holdsInk;
  return bitmap;
}

BitmapPtr Decode(const std::string &bytes, int maxWidth, int maxHeight) {
  return DecodeForFit(bytes.data(), static_cast<int>(bytes.size()), maxWidth, maxHeight);
}

TEST(DecodeJpegForFit, DecodesAtTheSmallestEighthThatCoversTheFit) {
  struct Case {
    int maxWidth, maxHeight;
    Size expected;  // 0 x 0: not shrunk on load
  } cases[] = {
      {800, 600, {800, 600}},  // exactly half: 4/8, nothing left to stretch
      {700, 500, {800, 600}},  // 4/8 still covers it
      {801, 600, {0, 0}},      // less than half in width
      {800, 601, {0, 0}},      // less than half in height
      {800, 100, {800, 600}},  // the direction that shrinks least decides
      {400, 300, {400, 300}},  // 2/8
      {401, 300, {600, 450}},  // 3/8
      {199, 149, {200, 150}},  // 1/8
      {1, 1, {200, 150}},      // 1/8 is the smallest scale
      {0, 600, {0, 0}},        // no fitted bitmap can be made: GDI+ says so
      {800, -1, {0, 0}},      {INT_MAX, INT_MAX, {0, 0}},  // larger than the image: no fit at all
      {INT_MIN, 600, {0, 0}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SizeOf(Shrink(Jpeg(Form::kBaseline), c.maxWidth, c.maxHeight)), c.expected)
        << c.maxWidth << " x " << c.maxHeight;
  }
}

TEST(DecodeJpegForFit, TakesCleanYCbCrAndGrayscaleJpegsAndEveryInkJpeg) {
  const std::string &baseline = Jpeg(Form::kBaseline);
  std::string corrupt = baseline;
  corrupt[corrupt.size() / 2] = '\xFF';  // a marker where data should be
  corrupt[corrupt.size() / 2 + 1] = '\xD3';
  struct Case {
    const char *name;
    std::string bytes;
    bool shrunk;
  } cases[] = {
      {"baseline", baseline, true},
      {"progressive", Jpeg(Form::kProgressive), true},
      {"grayscale", Jpeg(Form::kGray), true},
      {"CMYK", Jpeg(Form::kCmyk), true},
      {"CMYK without its APP14 marker", Jpeg(Form::kBareCmyk), true},
      {"YCCK", Jpeg(Form::kYcck), true},
      {"RGB without transform", Jpeg(Form::kRgb), false},
      {"truncated in the data", baseline.substr(0, baseline.size() * 3 / 5), false},
      {"truncated in the header", baseline.substr(0, 300), false},
      {"a marker inside the data", corrupt, false},
      {"start of image only", baseline.substr(0, 3), false},
      {"empty", "", false},
      {"a PNG signature", "\x89PNG\r\n\x1a\n", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SizeOf(Shrink(c.bytes, 800, 600)), (c.shrunk ? Size{800, 600} : Size{0, 0}))
        << c.name;
  }
  bool ink = true;
  EXPECT_EQ(DecodeJpegForFit(nullptr, 100, 800, 600, &ink), nullptr);
  EXPECT_FALSE(ink);
}

TEST(DecodeJpegForFit, PixelsAreThePictureOpaque) {
  for (Form form : {Form::kBaseline, Form::kProgressive, Form::kGray, Form::kCmyk, Form::kBareCmyk,
                    Form::kYcck}) {
    BitmapPtr shrunk = Shrink(Jpeg(form), 400, 300);
    ASSERT_EQ(SizeOf(shrunk), (Size{400, 300}));
    const std::vector<std::uint32_t> pixels = Pixels(*shrunk);
    ASSERT_EQ(pixels.size(), 400u * 300u);
    int worst = 0;
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 400; ++x) {
        const std::uint32_t pixel = pixels[static_cast<size_t>(y) * 400 + x];
        ASSERT_EQ(pixel >> 24, 0xFFu) << x << ", " << y;
        // Each pixel covers 4 x 4 of the picture: compare with its centre.
        int red, green, blue;
        Colour(4 * x + 2, 4 * y + 2, &red, &green, &blue);
        if (form == Form::kGray) red = green = blue = (red + green + blue) / 3;
        const int got[] = {static_cast<int>(pixel >> 16 & 0xFF),
                           static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
        const int want[] = {red, green, blue};
        for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
      }
    }
    EXPECT_LE(worst, 6) << static_cast<int>(form);
  }
}

// Flat ink of each form, its stored (Adobe, inverted) values against the
// colour every common decoder gives them: at any fit, through the fit's
// decode, red and blue in their places.
TEST(DecodeForFit, InkJpegsGiveTheirColoursAtAnyFit) {
  const struct {
    unsigned char stored[4];  // cyan, magenta, yellow, black; 255 is no ink
    int red, green, blue;
  } colours[] = {
      {{255, 255, 255, 255}, 255, 255, 255},  // no ink at all
      {{255, 255, 255, 0}, 0, 0, 0},          // black alone
      {{215, 155, 55, 225}, 190, 137, 49},    // as Pillow gives it
      {{30, 200, 250, 255}, 30, 200, 250},    // no black: the ink's own colour
  };
  for (Form form : {Form::kCmyk, Form::kBareCmyk, Form::kYcck}) {
    for (const auto &c : colours) {
      const std::string jpeg = EncodeJpeg(form, 32, 32, 100, [&c](int, int, unsigned char *pixel) {
        std::copy(c.stored, c.stored + 4, pixel);
      });
      for (int fit : {32, 16}) {
        BitmapPtr decoded = Decode(jpeg, fit, fit);
        ASSERT_EQ(SizeOf(decoded), (Size{fit, fit})) << static_cast<int>(form);
        const std::uint32_t pixel = Pixels(*decoded)[0];
        const int got[] = {static_cast<int>(pixel >> 16 & 0xFF),
                           static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
        const int want[] = {c.red, c.green, c.blue};
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(got[i], want[i], 2)
              << "form " << static_cast<int>(form) << ", channel " << i << ", fit " << fit;
        }
        EXPECT_EQ(pixel >> 24, 0xFFu);
      }
    }
  }
}

// What libjpeg-turbo does not decode is decoded in full by GDI+, which takes
// untransformed RGB and truncated data, and the fit then stretches it. (A
// header cut short is left out: libgdiplus loses its libjpeg state on it.)
// An ink JPEG is libjpeg-turbo's whatever the fit, truncated data included.
TEST(DecodeForFit, WhatIsNotShrunkIsDecodedInFullByGdiplus) {
  const std::string &baseline = Jpeg(Form::kBaseline);
  struct Case {
    const char *name;
    std::string bytes;
    int maxWidth, maxHeight;
    Size decoded;
  } cases[] = {
      {"baseline, halved", baseline, 800, 600, {800, 600}},
      {"baseline, less than halved", baseline, 801, 600, {kWidth, kHeight}},
      {"baseline, not shrunk", baseline, kWidth, kHeight, {kWidth, kHeight}},
      {"CMYK, halved", Jpeg(Form::kCmyk), 800, 600, {800, 600}},
      {"CMYK, less than halved", Jpeg(Form::kCmyk), 801, 600, {kWidth, kHeight}},
      {"CMYK, truncated in the data",
       Jpeg(Form::kCmyk).substr(0, Jpeg(Form::kCmyk).size() * 3 / 5),
       801,
       600,
       {kWidth, kHeight}},
      {"RGB without transform", Jpeg(Form::kRgb), 800, 600, {kWidth, kHeight}},
      {"truncated in the data",
       baseline.substr(0, baseline.size() * 3 / 5),
       800,
       600,
       {kWidth, kHeight}},
  };
  for (const Case &c : cases) {
    BitmapPtr decoded = Decode(c.bytes, c.maxWidth, c.maxHeight);
    EXPECT_EQ(SizeOf(decoded), c.decoded) << c.name;
    if (!decoded) continue;
    const Size fit = {std::min(kWidth, c.maxWidth), std::min(kHeight, c.maxHeight)};
    EXPECT_EQ(SizeOf(FitInto(std::move(decoded), c.maxWidth, c.maxHeight)), fit) << c.name;
  }
}

}  // namespace
