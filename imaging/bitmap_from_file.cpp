// An image file to a flat list of pixel values (blue, green, red, alpha for
// each pixel, rows from the top), shrunk to fit a maximum width and height.
// Reading, decoding and resizing run without the interpreter lock; the
// lock is held for every touch of a Python object.
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "python_helpers/py_compat.h"
#include "callback/py_gil_guard.h"
#include "diag/debug_msg.h"
#include "imaging/bitmap_fit.h"
#include "platform/files/fileapi.h"
#include "platform/gdiplus/gdiplus.h"
#include "scrivant/scrivant.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : m_handle(handle) {}
  ~FileHandle() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  FileHandle(const FileHandle &) = delete;
  FileHandle &operator=(const FileHandle &) = delete;
  HANDLE get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// The file at path opened for reading. A NUL inside the path would end the
// name there and open another file: such a name is refused as one that the
// file system cannot take.
HANDLE OpenForReading(std::wstring_view path) {
  if (path.find(L'\0') != std::wstring_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The whole file in one buffer, read with one read, or null. A file whose
// size does not fit the decoder's signed 32-bit length, or that gives fewer
// bytes than its size (it shrank meanwhile), reads as nothing.
std::unique_ptr<char[]> ReadWholeFile(std::wstring_view path, int *size) {
  FileHandle file(OpenForReading(path));
  if (file.get() == INVALID_HANDLE_VALUE) {
    DebugMsgW(L"CreateFileW failed (Error:0x%x)\n", GetLastError());
    return nullptr;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file.get(), &high);
  if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0 ||
      low > static_cast<DWORD>(INT_MAX)) {
    return nullptr;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[low > 0 ? low : 1]);
  if (!buffer) return nullptr;
  DWORD read = 0;
  if (!ReadFile(file.get(), buffer.get(), low, &read, nullptr) || read != low) return nullptr;
  *size = static_cast<int>(low);
  return buffer;
}

BitmapPtr LoadFitted(std::wstring_view path, int maxWidth, int maxHeight) {
  int size = 0;
  std::unique_ptr<char[]> bytes = ReadWholeFile(path, &size);
  if (!bytes) return nullptr;
  bool metafile = false;
  BitmapPtr decoded = DecodeForFit(bytes.get(), size, maxWidth, maxHeight, &metafile);
  bytes.reset();
  if (metafile) DebugMsgW(L"Not a raster image: metafiles are not decoded\n");
  if (!decoded) return nullptr;
  return FitInto(std::move(decoded), maxWidth, maxHeight);
}

// The pixel list of bitmap, None when its pixels cannot be locked, or null
// with MemoryError when the list cannot be made. The caller holds the lock.
PyObject *PixelList(Gdiplus::Bitmap &bitmap) {
  const int width = static_cast<int>(bitmap.GetWidth());
  const int height = static_cast<int>(bitmap.GetHeight());
  const Gdiplus::Rect all{0, 0, width, height};
  Gdiplus::BitmapData bits{};
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &bits) !=
      Gdiplus::Ok) {
    Py_RETURN_NONE;
  }
  struct Unlock {
    Gdiplus::Bitmap &bitmap;
    Gdiplus::BitmapData &bits;
    ~Unlock() { bitmap.UnlockBits(&bits); }
  } unlock{bitmap, bits};

  const std::int64_t items = std::int64_t{4} * width * height;
  if (items > PY_SSIZE_T_MAX / static_cast<std::int64_t>(sizeof(PyObject *))) {
    return PyErr_NoMemory();
  }
  PyObject *list = PyList_New(static_cast<Py_ssize_t>(items));
  if (list == nullptr) return nullptr;
  // The interpreter keeps these small ints alive; each item is one more
  // reference to the right one.
  PyObject *bytes[256];
  for (int value = 0; value < 256; ++value) bytes[value] = PyInt_FromLong(value);
  Py_ssize_t next = 0;
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const std::uint32_t *>(
        static_cast<const char *>(bits.Scan0) + std::int64_t{bits.Stride} * y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = row[x];
      for (int shift = 0; shift < 32; shift += 8) {
        PyObject *item = bytes[(pixel >> shift) & 0xFFu];
        Py_INCREF(item);
        PyList_SET_ITEM(list, next++, item);
      }
    }
  }
  for (PyObject *value : bytes) Py_DECREF(value);
  return list;
}

}  // namespace

// Needs nothing of the object, not even its engine: the image is loaded with
// the interpreter lock let go, while other threads may use the object.
PyObject *Scrivant::GetBitmapFromImageFile(const wchar_t *path, int maxWidth, int maxHeight) {
  return GetBitmapFromImagePath(path != nullptr ? std::wstring_view(path) : std::wstring_view(),
                                maxWidth, maxHeight);
}

PyObject *Scrivant::GetBitmapFromImagePath(std::wstring_view path, int maxWidth, int maxHeight) {
  PyAllowThreads allowThreads;
  BitmapPtr bitmap = LoadFitted(path, maxWidth, maxHeight);
  PyGILGuard lock;
  if (!bitmap) Py_RETURN_NONE;
  PyObject *result = PixelList(*bitmap);
  bitmap.reset();
  return result;
}
