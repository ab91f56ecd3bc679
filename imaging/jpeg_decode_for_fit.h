// The JPEGs that libjpeg-turbo decodes for a fit rather than GDI+:
// - shrink-on-load: a JPEG that the fit will shrink by half or more in both
//   directions is decoded at a reduced scale that still covers the fitted
//   size, so that the stretch to that size starts from far fewer pixels;
// - ink: a CMYK or YCCK JPEG, at any fit, since libgdiplus gives such
//   images with red and blue swapped. Its values are read as Adobe writes
//   them, 255 meaning no ink, as every common decoder reads them.
#pragma once

#include <memory>

#include "platform/gdiplus/gdiplus.h"

// A bitmap of the JPEG in data in 32bppPARGB, opaque: at the smallest scale
// n/8 that is at least the fitted size (each dimension the smaller of the
// image's and the maximum) when the fit halves it or more, else, for an ink
// JPEG, at its full size. Null when the data is not such a JPEG, or libjpeg
// refuses it (or, but for an ink JPEG, warns about it). *ink says whether the
// data is an ink JPEG: when it is, a null result must not be handed to GDI+,
// whose colours of it are wrong.
std::unique_ptr<Gdiplus::Bitmap> DecodeJpegForFit(const char *data, int size, int maxWidth,
                                                  int maxHeight, bool *ink);
