// The size that fits, and decoding image bytes into a bitmap of that size.
#include "imaging/bitmap_fit.h"

#include "imaging/bitmap_from_bytes.h"
#include "imaging/jpeg_decode_for_fit.h"
#include "imaging/png_fast_path.h"

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

// Tries the decoders in turn, each taking what the one before left. The result may still exceed
// the maximum, so FitInto has to follow.
BitmapPtr DecodeForFit(const char *data, int size, int maxWidth, int maxHeight,
                       bool *metafile) {
  if (metafile != nullptr) *metafile = false;
  bool ink = false;
  BitmapPtr decoded = DecodeJpegForFit(data, size, maxWidth, maxHeight, &ink);
  // A null bitmap with ink set ends the search, since GDI+ would get the colours wrong; with ink
  // clear, the bytes go on to the PNG reader.
  if (decoded || ink) return decoded;
  PngDecodeResult png = DecodePngForFit(data, size, maxWidth, maxHeight);
  // The bitmap is a member of png, not a local, so returning it needs the explicit move.
  if (png.verdict == PngVerdict::kRead) return std::move(png.bitmap);
  if (png.verdict == PngVerdict::kDamaged) return nullptr;
  decoded.reset(BitmapFromBytes(data, size, metafile));
  if (!decoded || decoded->GetType() == Gdiplus::ImageTypeUnknown) return nullptr;
  return decoded;
}

// Takes ownership of decoded, which must not be null: its size is read unchecked.
BitmapPtr FitInto(BitmapPtr decoded, int maxWidth, int maxHeight) {
  const int width = static_cast<int>(decoded->GetWidth());
  const int height = static_cast<int>(decoded->GetHeight());
  if (width <= maxWidth && height <= maxHeight) return decoded;
  // Each side is capped alone: 4000 x 300 into 1000 x 1000 gives 1000 x 300.
  const int fitWidth = width < maxWidth ? width : maxWidth;
  const int fitHeight = height < maxHeight ? height : maxHeight;
  BitmapPtr fitted(new Gdiplus::Bitmap(fitWidth, fitHeight, Gdiplus::PixelFormat32bppARGB));
  if (!fitted || fitted->GetLastStatus() != Gdiplus::Ok) return nullptr;
  std::unique_ptr<Gdiplus::Graphics> graphics(new Gdiplus::Graphics(fitted.get()));
  if (!graphics || graphics->GetLastStatus() != Gdiplus::Ok) return nullptr;
  graphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  // Source pixels replace the blank ones, alpha included, instead of being blended over them.
  graphics->SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  // A copy that was not drawn would be reported as the image.
  if (graphics->DrawImage(decoded.get(), 0, 0, fitWidth, fitHeight) != Gdiplus::Ok) return nullptr;
  return fitted;
}
