// Saving a canvas as PNG: the graph, or the view (the photo with the layer
// over it). The file is written under a temporary name in the same folder
// and renamed, so a failed save leaves no file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/draw_engine_object.h"
#include "platform/types/utf8.h"

namespace drawengine {
namespace {

HRESULT FromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return E_ACCESSDENIED;
    case ENOMEM:
      return E_OUTOFMEMORY;
    default:
      return E_FAIL;
  }
}

cairo_status_t WriteToFd(void *closure, const unsigned char *data, unsigned int length) {
  const int fd = *static_cast<int *>(closure);
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += written;
    length -= static_cast<unsigned int>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

HRESULT WritePng(cairo_surface_t *surface, const std::string &path) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  int fdCopy = fd;
  const bool written =
      cairo_surface_write_to_png_stream(surface, WriteToFd, &fdCopy) == CAIRO_STATUS_SUCCESS &&
      fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  const int writeError = errno;
  if (close(fd) != 0 || !written) {
    unlink(temporary.c_str());
    return written ? E_FAIL : FromErrno(writeError);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return FromErrno(error);
  }
  return S_OK;
}

}  // namespace

HRESULT CDrawEngine::SaveGraphToImage(const wchar_t *path, const wchar_t *what) {
  return Guarded([&]() -> HRESULT {
    if (path == nullptr || what == nullptr) return E_POINTER;
    const std::wstring kind(what);
    if ((kind != L"graph" && kind != L"view") || *path == L'\0') return E_INVALIDARG;
    // A copy is taken under the lock and written without it.
    Surface picture;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      const bool graph = kind == L"graph";
      if (!graph && !m_photo) return E_UNEXPECTED;
      const int width = graph ? kGraphSize : m_width, height = graph ? kGraphSize : m_height;
      picture.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
      if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return E_OUTOFMEMORY;
      cairo_t *cr = cairo_create(picture.get());
      cairo_set_source_surface(cr, graph ? m_graph.canvas.get() : m_photo.get(), 0, 0);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      if (!graph && HasLayer()) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, m_layer.get(), 0, 0);
        cairo_paint(cr);
      }
      const cairo_status_t status = cairo_status(cr);
      cairo_destroy(cr);
      if (status != CAIRO_STATUS_SUCCESS) return E_OUTOFMEMORY;
    }
    return WritePng(picture.get(), winplatform::WideToUtf8(path));
  });
}

}  // namespace drawengine
