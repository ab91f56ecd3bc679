// PNGs decoded by our own reader straight into the bitmap that the fit
// uses; GDI+'s decoder only for what the reader leaves to it.
#pragma once

#include <memory>

#include "imaging/png_reader.h"
#include "platform/gdiplus/gdiplus.h"

struct PngDecodeResult {
  PngVerdict verdict;
  std::unique_ptr<Gdiplus::Bitmap> bitmap;  // with kRead only
};

// The PNG in data, decoded for a fit into maxWidth x maxHeight, into a
// 32bppARGB bitmap. When the fit shrinks it by half or more in both
// directions, its rows are stretched to the fitted size as they come, by the
// filter that GDI+'s stretch would apply to the full image (BilinearFit);
// otherwise it is decoded in full, with the pixels GDI+'s own decoder gives,
// for GDI+ to stretch. kNotTaken when the data is not a PNG the reader takes,
// or a bitmap cannot be had: the caller then decodes the bytes through GDI+.
// kDamaged when GDI+ would refuse the data too.
PngDecodeResult DecodePngForFit(const char *data, int size, int maxWidth, int maxHeight);
