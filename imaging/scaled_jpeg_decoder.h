// libjpeg-turbo's decoder at a reduced scale: the inverse DCT produces n/8 of
// each dimension directly, so an image that is about to be shrunk is never
// decoded in full. Only clean baseline or progressive JPEGs in YCbCr or
// grayscale are taken; anything libjpeg refuses or warns about, and every
// other colour space (CMYK, YCCK, RGB), is reported as not decoded, so that
// the caller can hand the bytes to another decoder.
#pragma once

#include <cstddef>
#include <memory>

class ScaledJpegDecoder {
 public:
  // data must stay valid, unchanged, for the decoder's life.
  ScaledJpegDecoder(const unsigned char *data, std::size_t size);
  ~ScaledJpegDecoder();
  ScaledJpegDecoder(const ScaledJpegDecoder &) = delete;
  ScaledJpegDecoder &operator=(const ScaledJpegDecoder &) = delete;

  // Reads the header. False when the data is not a JPEG this decoder takes.
  bool ReadHeader();
  int ImageWidth() const;
  int ImageHeight() const;
  // After ReadHeader: starts decoding at the smallest scale n/8 whose output
  // is at least coverWidth x coverHeight, and gives that output size.
  bool Start(int coverWidth, int coverHeight, int *width, int *height);
  // After Start: decodes every row into pixels, stride bytes apart, each
  // pixel as the bytes blue, green, red, 255. False on any fault or warning
  // of libjpeg (corrupt or truncated data); the pixels are then unusable.
  bool ReadPixels(unsigned char *pixels, int stride);

 private:
  struct Session;
  std::unique_ptr<Session> m_session;
};
