// Image bytes held in memory to a GDI+ bitmap handed to Python, decoded by
// BitmapFromBytes; nothing of the object is used.
#include "imaging/bitmap_from_bytes.h"
#include "scrivant/scrivant.h"

Gdiplus::Bitmap *Scrivant::g_fnCreateBitmapFromStream(char *data, int length) {
  return BitmapFromBytes(data, length);
}
