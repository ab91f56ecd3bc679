// The extension module _Host: a stand-in for the application's host module.
// It enters and leaves COM apartments and makes image buffers, handed to
// Python as "_p_IImageBuffer" pointer objects through the shared type list.
#include <Python.h>

#include <climits>

#include "binding/arg_numbers.h"
#include "binding/arg_pointers.h"
#include "binding/arg_strings.h"
#include "binding/function_table.h"
#include "binding/type_names.h"
#include "binding/wrapper.h"
#include "host/host_image_buffer.h"
#include "platform/com/objbase.h"

// Accessors take only our own buffers: an IImageBuffer of another module is
// no HostImageBuffer and is refused.
template <>
struct binding::Wrapped<HostImageBuffer> {
  static constexpr const TypeName &kType = types::kIImageBuffer;
  static HostImageBuffer *FromAddress(void *address) {
    return dynamic_cast<HostImageBuffer *>(static_cast<IImageBuffer *>(address));
  }
};

namespace {

using namespace binding;

constexpr TypeName kTypes[] = {types::kIImageBuffer};
TypeTable<kTypes> g_types;

int EnterApartment() { return CoInitialize(nullptr); }
void LeaveApartment() { CoUninitialize(); }

// The byte count of a width x height x bytesPerPixel image, or -1 (with
// ValueError set) for sizes that make none: negative sizes, no bytes per
// pixel, or a row or a whole image of more bytes than an int counts (the
// interface answers both in ints).
long long ImageSize(int width, int height, int bytesPerPixel) {
  const long long row = static_cast<long long>(width) * bytesPerPixel;  // no overflow
  if (width < 0 || height < 0 || bytesPerPixel <= 0 || row > INT_MAX || row * height > INT_MAX) {
    PyErr_Format(PyExc_ValueError,
                 "no image is %d x %d pixels of %d bytes: the sizes must not be negative, and a "
                 "row and the whole image must not take more than %d bytes",
                 width, height, bytesPerPixel, INT_MAX);
    return -1;
  }
  return row * height;
}

bool CheckDataSize(long long expected, int length) {
  if (length == expected) return true;
  PyErr_Format(PyExc_ValueError, "the image takes %lld bytes of data, not %d", expected, length);
  return false;
}

// A new owning pointer object; data null gives zeros.
PyObject *NewImageBuffer(int width, int height, int bytesPerPixel, char *data, int length) {
  const long long size = ImageSize(width, height, bytesPerPixel);
  if (size < 0 || (data != nullptr && !CheckDataSize(size, length))) return nullptr;
  IImageBuffer *image = new HostImageBuffer(width, height, bytesPerPixel, data);
  return ToPython(Owned<IImageBuffer>{image});
}

PyObject *GetPixels(HostImageBuffer *image) {
  const std::vector<BYTE> &pixels = image->Pixels();
  return PyString_FromStringAndSize(reinterpret_cast<const char *>(pixels.data()),
                                    static_cast<Py_ssize_t>(pixels.size()));
}

PyObject *SetPixels(HostImageBuffer *image, char *data, int length) {
  if (data == nullptr) {
    PyErr_SetString(PyExc_TypeError, "pixel data must be a str");
    return nullptr;
  }
  if (!CheckDataSize(image->GetBufferSize(), length)) return nullptr;
  image->SetPixels(data);
  Py_RETURN_NONE;
}

PyObject *SetLockBehaviour(HostImageBuffer *image, int behaviour) {
  if (behaviour < 0 || behaviour > static_cast<int>(HostImageBuffer::LockBehaviour::kNullBuffer)) {
    PyErr_Format(PyExc_ValueError, "no lock behaviour %d", behaviour);
    return nullptr;
  }
  image->SetLockBehaviour(static_cast<HostImageBuffer::LockBehaviour>(behaviour));
  Py_RETURN_NONE;
}

using Image = Self<HostImageBuffer>;

PyMethodDef g_functions[] = {
    BINDING_FUNCTION("CoInitialize", Call<EnterApartment>),
    BINDING_FUNCTION("CoUninitialize", Call<LeaveApartment>),
    BINDING_FUNCTION("new_ImageBuffer", Call<NewImageBuffer, Int, Int, Int, StringWithLength>),
    BINDING_FUNCTION("delete_ImageBuffer", Call<Delete<HostImageBuffer>, Deleted<HostImageBuffer>>),
    BINDING_FUNCTION("ImageBuffer_GetWidth", Call<&HostImageBuffer::GetWidth, Image>),
    BINDING_FUNCTION("ImageBuffer_GetHeight", Call<&HostImageBuffer::GetHeight, Image>),
    BINDING_FUNCTION("ImageBuffer_GetBytesPerPixel",
                     Call<&HostImageBuffer::GetBytesPerPixel, Image>),
    BINDING_FUNCTION("ImageBuffer_GetPixels", Call<GetPixels, Image>),
    BINDING_FUNCTION("ImageBuffer_SetPixels", Call<SetPixels, Image, StringWithLength>),
    BINDING_FUNCTION("ImageBuffer_GetLockCount", Call<&HostImageBuffer::LockCount, Image>),
    BINDING_FUNCTION("ImageBuffer_GetUnlockCount", Call<&HostImageBuffer::UnlockCount, Image>),
    BINDING_FUNCTION("ImageBuffer_SetLockBehaviour", Call<SetLockBehaviour, Image, Int>),
    BINDING_FUNCTION("ImageBuffer_swigregister", Call<Register<HostImageBuffer>, Object>),
    BINDING_END_OF_TABLE,
};

}  // namespace

PyMODINIT_FUNC init_Host() { InitModule("_Host", g_functions, g_types.module()); }
