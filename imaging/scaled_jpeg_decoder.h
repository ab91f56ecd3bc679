// libjpeg-turbo's decoder at a reduced scale: the inverse DCT produces n/8 of
// each dimension directly, so an image that is about to be shrunk is never
// decoded in full. Clean baseline or progressive JPEGs in YCbCr or grayscale
// are taken, and CMYK or YCCK ones ("ink"); anything libjpeg refuses, a
// warning about the data of one that is not ink, and every other colour
// space (untransformed RGB) are reported as not decoded, so that the caller
// can hand the bytes to another decoder.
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
  // After ReadHeader: whether the image is in CMYK or YCCK. Such an image's
  // pixels come out as the colours of its ink read with Adobe's polarity
  // (a value of 255 is no ink), and a warning about its data (corrupt or
  // truncated) is not a fault: libjpeg makes up what is missing.
  bool HoldsInk() const;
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
