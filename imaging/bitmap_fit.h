// Image bytes to a bitmap that fits a maximum width and height: the steps of
// loading an image file between reading it and listing its pixels. They
// touch no Python object, so they run without the interpreter lock.
#pragma once

#include <memory>

#include "platform/gdiplus/gdiplus.h"

// The image of data, decoded for a fit into maxWidth x maxHeight: a JPEG that
// the fit shrinks by half or more is decoded at a reduced scale that still
// covers the fitted size, a CMYK or YCCK JPEG by libjpeg-turbo whatever the
// fit; a PNG by our own reader (stretched as it is decoded when the fit
// shrinks it by half or more); anything else, and what those decoders leave,
// in full through GDI+. Null when the data does not decode to a raster image
// (*metafile, when given, then says whether it was a metafile), is a damaged
// PNG, or its image type is unknown.
std::unique_ptr<Gdiplus::Bitmap> DecodeForFit(const char *data, int size, int maxWidth,
                                              int maxHeight, bool *metafile = nullptr);

// A bitmap of at most maxWidth x maxHeight: decoded itself when it fits, else
// a copy stretched to the smaller of each pair of dimensions (the aspect
// ratio is not kept). Null when the copy cannot be made or drawn.
std::unique_ptr<Gdiplus::Bitmap> FitInto(std::unique_ptr<Gdiplus::Bitmap> decoded, int maxWidth,
                                         int maxHeight);
