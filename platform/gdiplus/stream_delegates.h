// Feeding an IStream to GdipLoadImageFromDelegate_linux, whose read
// functions take no context: the stream being decoded is the calling
// thread's, for the length of one load.
#pragma once

#include "platform/com/objidl.h"
#include "platform/gdiplus/gdiplus_flat.h"

namespace Gdiplus::detail {

// Decodes the image of stream, read from its current position.
Status LoadImageFromStream(IStream *stream, flat::GpImage **image);

}  // namespace Gdiplus::detail
