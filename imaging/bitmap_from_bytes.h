// The decoding step shared by both image-loading methods; it touches no
// Python object and no Scrivant object, so it runs with or without the
// interpreter lock.
#pragma once

#include "platform/gdiplus/gdiplus.h"

// A GDI+ bitmap decoded from a copy of length bytes at data (data null: the
// copy is left as allocated), or null. Delete it with delete. Only raster
// images are taken: bytes that libgdiplus decodes to a metafile give null,
// and *metafile true when it is given (false on every other outcome). A
// metafile is no bitmap: locking its pixels or drawing it is what libgdiplus
// does not survive.
Gdiplus::Bitmap *BitmapFromBytes(const char *data, int length, bool *metafile = nullptr);
