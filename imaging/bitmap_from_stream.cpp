// Image bytes held in memory to a GDI+ bitmap handed to Python, decoded by
// BitmapFromBytes; nothing of the object is used.
#include <cstddef>

#include "imaging/bitmap_from_bytes.h"
#include "imaging/png_reader.h"
#include "scrivant/scrivant.h"

Gdiplus::Bitmap *Scrivant::g_fnCreateBitmapFromStream(char *data, int length) {
  // A PNG that GDI+ would refuse too (cut short, a broken header or critical
  // chunk) is refused here, before GDI+'s libpng prints its complaint. (The
  // fit's decoding has its own reader look first.)
  if (data != nullptr && length > 0 &&
      PngReader(reinterpret_cast<const unsigned char *>(data), static_cast<std::size_t>(length))
              .ReadHeader() == PngVerdict::kDamaged) {
    return nullptr;
  }
  return BitmapFromBytes(data, length);
}
