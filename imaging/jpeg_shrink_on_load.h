// Shrink-on-load: a JPEG that the fit will shrink by half or more in both
// directions is decoded at a reduced scale that still covers the fitted
// size, so that the stretch to that size starts from far fewer pixels.
#pragma once

#include <memory>

#include "platform/gdiplus/gdiplus.h"

// A bitmap of the JPEG in data at the smallest scale n/8 that is at least
// the fitted size (each dimension the smaller of the image's and the
// maximum), in 32bppPARGB, opaque. Null when the data is not such a JPEG,
// the fit shrinks it by less than half in a direction, or libjpeg refuses or
// warns about it: the caller then decodes the bytes in full through GDI+.
std::unique_ptr<Gdiplus::Bitmap> ShrinkJpegOnLoad(const char *data, int size, int maxWidth,
                                                  int maxHeight);
