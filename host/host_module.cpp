// The extension module _Host: a stand-in for the application's host module.
// It enters and leaves COM apartments and makes image buffers, handed to
// Python as "_p_IImageBuffer" pointer objects through the shared type list.
#include "python_helpers/py_compat.h"

#include <algorithm>
#include <climits>
#include <new>

#include "binding/arg_numbers.h"
#include "binding/arg_pointers.h"
#include "binding/arg_strings.h"
#include "binding/function_table.h"
#include "binding/type_names.h"
#include "binding/wrapper.h"
#include "python_helpers/py_ref.h"
#include "graphs/histogram_dist.h"
#include "host/host_image_buffer.h"
#include "host/int_arrays.h"
#include "python_helpers/engine_list_reader.h"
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

constexpr TypeName kTypes[] = {types::kHistogramDist, types::kIImageBuffer, types::kInt};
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
  HostImageBuffer *image = new HostImageBuffer(width, height, bytesPerPixel, data);
  return WrapPointer<IImageBuffer>(image, true, image->m_lifetime.get());
}

PyObject *GetPixels(HostImageBuffer *image) {
  const std::vector<BYTE> &pixels = image->Pixels();
  return PyBytes_FromStringAndSize(reinterpret_cast<const char *>(pixels.data()),
                                    static_cast<Py_ssize_t>(pixels.size()));
}

// The refusal of None as pixel data, naming the type as the interpreter does.
#if SCRIVANT_PY3
constexpr const char kPixelDataExpected[] = "pixel data must be a bytes-like object";
#else
constexpr const char kPixelDataExpected[] = "pixel data must be a str";
#endif

PyObject *SetPixels(HostImageBuffer *image, char *data, int length) {
  if (data == nullptr) {
    PyErr_SetString(PyExc_TypeError, kPixelDataExpected);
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

// False, with the TypeError `what` in place of the error that reading the
// values raised (the object's own iteration or conversion may raise
// anything); an overflow or a memory error stays as it is.
bool RefuseValues(const char *what) {
  if (!PyErr_ExceptionMatches(PyExc_OverflowError) && !PyErr_ExceptionMatches(PyExc_MemoryError))
    PyErr_SetString(PyExc_TypeError, what);
  return false;
}

// The items of sequence as 32-bit ints, or false with the error set. An
// item's __int__ may change a list while it is read: the values are those of
// the items still there when their turn came.
bool IntsOf(PyObject *sequence, const char *what, std::vector<int> *out) {
  PyRef items(PySequence_Fast(sequence, what));
  if (!items) return RefuseValues(what);
  out->reserve(static_cast<size_t>(PySequence_Fast_GET_SIZE(items.get())));
  bool read = true;
  ReadListElements(items.get(), PySequence_Fast_GET_SIZE(items.get()),
                   [&](Py_ssize_t, PyObject *item) {
                     const long value = PyInt_AsLong(item);
                     if (value == -1 && PyErr_Occurred()) return read = RefuseValues(what);
                     if (value < INT_MIN || value > INT_MAX) {
                       PyErr_Format(PyExc_OverflowError, "%s: %ld is no 32-bit int", what, value);
                       return read = false;
                     }
                     out->push_back(static_cast<int>(value));
                     return true;
                   });
  return read;
}

// A new owning int * pointer object to a copy of the values, carrying the
// copy's lifetime.
PyObject *NewIntArray(PyObject *values) {
  std::vector<int> ints;
  if (!IntsOf(values, "IntArray() needs a sequence of ints", &ints)) return nullptr;
  Lifetime *lifetime = nullptr;
  int *copy = int_arrays::New(ints.size(), &lifetime);
  if (copy == nullptr) return PyErr_NoMemory();
  std::copy(ints.begin(), ints.end(), copy);
  PyObject *pointer = WrapPointer(copy, true, lifetime);
  ReleaseLifetime(lifetime);
  if (pointer == nullptr) int_arrays::Delete(copy);
  return pointer;
}

// The record FillHistogram fills, which also tells whether the record is
// still there once the pixels, whose values may run Python code, are read.
struct FilledRecord : Ptr<HistogramDist> {
  std::tuple<HistogramDist *, const FilledRecord *> Params() const { return {m_pointer, this}; }
};

// Fills the record from pixels (blue, green, red, alpha for each pixel, as
// GetBitmapFromImageFile returns them): the red, green and blue counts, the
// luma counts (0.299 R + 0.587 G + 0.114 B, rounded) in fourthBins,
// scaleBase = the number of pixels and channelPeak = each channel's largest
// count. The other fields keep their values.
PyObject *FillHistogram(HistogramDist *record, const FilledRecord *argument, PyObject *pixels) {
  if (record == nullptr) {
    PyErr_SetString(PyExc_ValueError, "FillHistogram() needs a HistogramDist record, not None");
    return nullptr;
  }
  std::vector<int> values;
  if (!IntsOf(pixels, "FillHistogram() needs a sequence of pixel values", &values)) return nullptr;
  if (!argument->StillMatches()) {
    PyErr_SetString(PyExc_TypeError,
                    "FillHistogram(): the HistogramDist record went while its pixels were read");
    return nullptr;
  }
  if (values.size() % 4 != 0 || values.size() / 4 > INT_MAX) {
    PyErr_SetString(PyExc_ValueError, "pixels come as blue, green, red, alpha: 4 values each");
    return nullptr;
  }
  for (int value : values) {
    if (value < 0 || value > 255) {
      PyErr_Format(PyExc_ValueError, "a pixel value is 0 to 255, not %d", value);
      return nullptr;
    }
  }
  HistogramDist counts;
  for (size_t i = 0; i < values.size(); i += 4) {
    const int blue = values[i], green = values[i + 1], red = values[i + 2];
    ++counts.redBins[red];
    ++counts.greenBins[green];
    ++counts.blueBins[blue];
    ++counts.fourthBins[(299 * red + 587 * green + 114 * blue + 500) / 1000];
  }
  std::copy(std::begin(counts.redBins), std::end(counts.redBins), record->redBins);
  std::copy(std::begin(counts.greenBins), std::end(counts.greenBins), record->greenBins);
  std::copy(std::begin(counts.blueBins), std::end(counts.blueBins), record->blueBins);
  std::copy(std::begin(counts.fourthBins), std::end(counts.fourthBins), record->fourthBins);
  record->scaleBase = static_cast<std::int32_t>(values.size() / 4);
  record->channelPeak[0] = *std::max_element(std::begin(counts.redBins), std::end(counts.redBins));
  record->channelPeak[1] =
      *std::max_element(std::begin(counts.greenBins), std::end(counts.greenBins));
  record->channelPeak[2] =
      *std::max_element(std::begin(counts.blueBins), std::end(counts.blueBins));
  Py_RETURN_NONE;
}

using Image = Self<HostImageBuffer>;

PyMethodDef g_functions[] = {
    BINDING_FUNCTION("CoInitialize", Call<EnterApartment>),
    BINDING_FUNCTION("CoUninitialize", Call<LeaveApartment>),
    BINDING_FUNCTION("new_ImageBuffer", Call<NewImageBuffer, Int, Int, Int, BytesLikeWithLength>),
    BINDING_FUNCTION("delete_ImageBuffer", Call<Delete<HostImageBuffer>, Deleted<HostImageBuffer>>),
    BINDING_FUNCTION("ImageBuffer_GetWidth", Call<&HostImageBuffer::GetWidth, Image>),
    BINDING_FUNCTION("ImageBuffer_GetHeight", Call<&HostImageBuffer::GetHeight, Image>),
    BINDING_FUNCTION("ImageBuffer_GetBytesPerPixel",
                     Call<&HostImageBuffer::GetBytesPerPixel, Image>),
    BINDING_FUNCTION("ImageBuffer_GetPixels", Call<GetPixels, Image>),
    BINDING_FUNCTION("ImageBuffer_SetPixels", Call<SetPixels, Image, BytesLikeWithLength>),
    BINDING_FUNCTION("ImageBuffer_GetLockCount", Call<&HostImageBuffer::LockCount, Image>),
    BINDING_FUNCTION("ImageBuffer_GetUnlockCount", Call<&HostImageBuffer::UnlockCount, Image>),
    BINDING_FUNCTION("ImageBuffer_SetLockBehaviour", Call<SetLockBehaviour, Image, Int>),
    BINDING_FUNCTION("ImageBuffer_swigregister", Call<Register<HostImageBuffer>, Object>),
    BINDING_FUNCTION("live_images", Call<HostImageBuffer::LiveImages>),
    BINDING_FUNCTION("new_IntArray", Call<NewIntArray, Object>),
    BINDING_FUNCTION("delete_IntArray", Call<int_arrays::Delete, Deleted<int>>),
    BINDING_FUNCTION("IntArray_swigregister", Call<Register<int>, Object>),
    BINDING_FUNCTION("FillHistogram", Call<FillHistogram, FilledRecord, Object>),
    BINDING_END_OF_TABLE,
};

}  // namespace

PY_MODULE_INIT(_Host) { PY_MODULE_RETURN(InitModule("_Host", g_functions, g_types.module())); }
