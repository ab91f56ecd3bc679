// The flat GDI+ functions, constants and structures that our GDI+ layer
// calls, declared for libgdiplus (the GDI+ implementation that Mono's
// System.Drawing uses on Linux), which ships no headers. Only what we call
// is declared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types/wintypes.h"

namespace Gdiplus {

enum Status : int {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
};

enum ImageType : int {
  ImageTypeUnknown = 0,
  ImageTypeBitmap = 1,
  ImageTypeMetafile = 2,
};

using PixelFormat = int;
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;
// Alpha already multiplied into the colours; libgdiplus draws it without a
// conversion, and for opaque pixels it is the same as 32bppARGB.
constexpr PixelFormat PixelFormat32bppPARGB = 0xE200B;

enum ImageLockMode : UINT {
  ImageLockModeRead = 1,
  ImageLockModeWrite = 2,
};

enum SmoothingMode : int {
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
};

enum CompositingMode : int {
  CompositingModeSourceOver = 0,
  CompositingModeSourceCopy = 1,
};

struct Rect {
  int X;
  int Y;
  int Width;
  int Height;
};

// The public part of the locked-bits record. libgdiplus writes further
// fields of its own after these, so the record keeps room for them.
struct BitmapData {
  UINT Width;
  UINT Height;
  int Stride;
  Gdiplus::PixelFormat PixelFormat;
  void *Scan0;
  UINT_PTR Reserved;
  unsigned char libgdiplusPrivate[128];
};

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
  void *DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
  void *NotificationHook;
  void *NotificationUnhook;
};

namespace flat {

struct GpImage;
struct GpBitmap;
struct GpGraphics;

// The stream of GdipLoadImageFromDelegate_linux, as plain functions without
// a context. GetHeader reads the first bytes and leaves the position where
// it was; GetBytes reads (peek: and goes back), a null buffer skips; Seek
// takes SEEK_SET/CUR/END and gives the new position; all give -1 on error.
using GetHeaderDelegate = int (*)(BYTE *buffer, int size);
using GetBytesDelegate = int (*)(BYTE *buffer, int size, BOOL peek);
using SeekDelegate = long (*)(int offset, int whence);
using PutBytesDelegate = int (*)(BYTE *buffer, int size);
using CloseDelegate = void (*)();
using SizeDelegate = long (*)();

extern "C" {
Status GdiplusStartup(ULONG_PTR *token, const GdiplusStartupInput *input,
                      GdiplusStartupOutput *output);
void *GdipAlloc(size_t size);
void GdipFree(void *pointer);

Status GdipLoadImageFromDelegate_linux(GetHeaderDelegate getHeader, GetBytesDelegate getBytes,
                                       PutBytesDelegate putBytes, SeekDelegate seek,
                                       CloseDelegate close, SizeDelegate size, GpImage **image);
Status GdipDisposeImage(GpImage *image);
Status GdipGetImageType(GpImage *image, ImageType *type);
Status GdipGetImageWidth(GpImage *image, UINT *width);
Status GdipGetImageHeight(GpImage *image, UINT *height);
Status GdipGetImagePixelFormat(GpImage *image, PixelFormat *format);
Status GdipImageGetFrameDimensionsCount(GpImage *image, UINT *count);
Status GdipImageGetFrameDimensionsList(GpImage *image, GUID *dimensionIDs, UINT count);
Status GdipImageGetFrameCount(GpImage *image, const GUID *dimensionID, UINT *count);

Status GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, BYTE *scan0,
                                 GpBitmap **bitmap);
Status GdipBitmapLockBits(GpBitmap *bitmap, const Rect *rect, UINT flags, PixelFormat format,
                          BitmapData *lockedData);
Status GdipBitmapUnlockBits(GpBitmap *bitmap, BitmapData *lockedData);

Status GdipGetImageGraphicsContext(GpImage *image, GpGraphics **graphics);
Status GdipDeleteGraphics(GpGraphics *graphics);
Status GdipSetSmoothingMode(GpGraphics *graphics, SmoothingMode mode);
Status GdipSetCompositingMode(GpGraphics *graphics, CompositingMode mode);
Status GdipDrawImageRectI(GpGraphics *graphics, GpImage *image, int x, int y, int width,
                          int height);
}

}  // namespace flat
}  // namespace Gdiplus
