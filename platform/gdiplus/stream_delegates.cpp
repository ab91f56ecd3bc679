// The read, seek and size functions through which libgdiplus decodes from an IStream.
#include "platform/gdiplus/stream_delegates.h"

#include <cstdio>

namespace Gdiplus::detail {
namespace {

thread_local IStream *t_stream = nullptr;

// The position now, or -1.
long long Tell() {
  LARGE_INTEGER none{0};
  ULARGE_INTEGER position{0};
  if (FAILED(t_stream->Seek(none, STREAM_SEEK_CUR, &position))) return -1;
  return static_cast<long long>(position.QuadPart);
}

bool SeekTo(long long position) {
  LARGE_INTEGER target{position};
  return SUCCEEDED(t_stream->Seek(target, STREAM_SEEK_SET, nullptr));
}

int ReadBytes(BYTE *buffer, int size, bool peek) {
  if (t_stream == nullptr || size < 0) return -1;
  const long long start = Tell();
  if (start < 0) return -1;
  if (buffer == nullptr) {
    // Skipping: as far as the data goes.
    if (peek) return -1;
    STATSTG stat;
    if (FAILED(t_stream->Stat(&stat, STATFLAG_NONAME))) return -1;
    const long long end = static_cast<long long>(stat.cbSize.QuadPart);
    const long long skipped = start + size <= end ? size : (end > start ? end - start : 0);
    return SeekTo(start + skipped) ? static_cast<int>(skipped) : -1;
  }
  ULONG read = 0;
  if (FAILED(t_stream->Read(buffer, static_cast<ULONG>(size), &read))) return -1;
  if (peek && !SeekTo(start)) return -1;
  return static_cast<int>(read);
}

int GetHeader(BYTE *buffer, int size) { return ReadBytes(buffer, size, true); }
int GetBytes(BYTE *buffer, int size, BOOL peek) { return ReadBytes(buffer, size, peek != FALSE); }

long Seek(int offset, int whence) {
  if (t_stream == nullptr) return -1;
  DWORD origin;
  switch (whence) {
    case SEEK_SET:
      origin = STREAM_SEEK_SET;
      break;
    case SEEK_CUR:
      origin = STREAM_SEEK_CUR;
      break;
    case SEEK_END:
      origin = STREAM_SEEK_END;
      break;
    default:
      return -1;
  }
  LARGE_INTEGER move{offset};
  ULARGE_INTEGER position{0};
  if (FAILED(t_stream->Seek(move, origin, &position))) return -1;
  return static_cast<long>(position.QuadPart);
}

// Decoding only reads.
int PutBytes(BYTE *, int) { return -1; }
void Close() {}

long Size() {
  STATSTG stat;
  if (t_stream == nullptr || FAILED(t_stream->Stat(&stat, STATFLAG_NONAME))) return -1;
  return static_cast<long>(stat.cbSize.QuadPart);
}

// libgdiplus can report a damaged TIFF as decoded, as a bitmap whose one
// frame dimension holds no frame: it has no pixels, and reading its size
// dereferences null. Such an image is refused.
bool HasAFrame(flat::GpImage *image) {
  ImageType type = ImageTypeUnknown;
  if (flat::GdipGetImageType(image, &type) != Ok) return false;
  if (type != ImageTypeBitmap) return true;
  UINT dimensions = 0;
  GUID first{};
  UINT frames = 0;
  return flat::GdipImageGetFrameDimensionsCount(image, &dimensions) == Ok && dimensions >= 1 &&
         flat::GdipImageGetFrameDimensionsList(image, &first, 1) == Ok &&
         flat::GdipImageGetFrameCount(image, &first, &frames) == Ok && frames >= 1;
}

}  // namespace

Status LoadImageFromStream(IStream *stream, flat::GpImage **image) {
  *image = nullptr;
  if (stream == nullptr) return InvalidParameter;
  IStream *outer = t_stream;  // a decoder never loads another image, but be exact
  t_stream = stream;
  Status status = flat::GdipLoadImageFromDelegate_linux(GetHeader, GetBytes, PutBytes, Seek, Close,
                                                        Size, image);
  t_stream = outer;
  if (status == Ok && *image != nullptr && !HasAFrame(*image)) status = GenericError;
  if (status != Ok && *image != nullptr) {
    flat::GdipDisposeImage(*image);
    *image = nullptr;
  }
  return status;
}

}  // namespace Gdiplus::detail
