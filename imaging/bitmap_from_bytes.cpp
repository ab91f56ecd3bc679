// Image bytes held in memory to a GDI+ bitmap: the bytes are copied into a
// movable global memory block, which a stream with delete-on-release wraps,
// and the bitmap is decoded from the stream. The bitmap keeps the stream,
// and with it the block, for its whole life; every failure releases both.
#include "imaging/bitmap_from_bytes.h"

#include <cstring>
#include <memory>

#include "platform/com/objidl.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/memory/winbase_memory.h"

Gdiplus::Bitmap *BitmapFromBytes(const char *data, int length, bool *metafile) {
  if (metafile != nullptr) *metafile = false;
  if (length < 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(length));
  if (block == nullptr) return nullptr;
  void *bytes = GlobalLock(block);  // an empty block has no bytes to lock
  if (bytes == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  if (data != nullptr) std::memcpy(bytes, data, static_cast<size_t>(length));
  IStream *stream = nullptr;
  if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
    GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  }
  std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(stream, FALSE));
  if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
  if (bitmap && bitmap->GetType() == Gdiplus::ImageTypeMetafile) {
    if (metafile != nullptr) *metafile = true;
    bitmap.reset();
  }
  GlobalUnlock(block);
  // The bitmap, if there is one, now holds the stream's only other
  // reference; without one the stream goes and frees the block.
  stream->Release();
  return bitmap.release();
}
