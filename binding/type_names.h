// The pointer types the binding knows, by mangled name and type string, and
// which record wraps a pointer to each C++ type (Wrapped<T>).
#pragma once

#include "binding/type_table.h"

class Scrivant;
class IImageBuffer;
class CHistogramDist;
struct HistogramDist;
namespace Gdiplus {
class Bitmap;
}

namespace binding::types {

inline constexpr TypeName kCHistogramDist{"_p_CHistogramDist", "CHistogramDist *"};
inline constexpr TypeName kGdiplusBitmap{"_p_Gdiplus__Bitmap", "Gdiplus::Bitmap *"};
inline constexpr TypeName kHistogramDist{"_p_HistogramDist", "HistogramDist *"};
inline constexpr TypeName kIImageBuffer{"_p_IImageBuffer", "IImageBuffer *"};
inline constexpr TypeName kScrivant{"_p_Scrivant", "Scrivant *"};
inline constexpr TypeName kChar{"_p_char", "char *|TCHAR *"};
inline constexpr TypeName kDouble{"_p_double", "double *|DOUBLE *"};
inline constexpr TypeName kFloat{"_p_float", "float *|FLOAT *"};
inline constexpr TypeName kInt{"_p_int", "int *"};
inline constexpr TypeName kLong{"_p_long", "long *|LRESULT *"};
inline constexpr TypeName kLongLong{"_p_long_long", "long long *|int64 *"};
inline constexpr TypeName kUnsignedChar{"_p_unsigned_char", "unsigned char *|uint8 *"};
inline constexpr TypeName kUnsignedInt{"_p_unsigned_int", "unsigned int *|WPARAM *"};
inline constexpr TypeName kUnsignedLong{"_p_unsigned_long", "unsigned long *|ULONG_PTR *"};
inline constexpr TypeName kUnsignedLongLong{"_p_unsigned_long_long",
                                            "unsigned long long *|uint64 *"};
inline constexpr TypeName kUnsignedShort{"_p_unsigned_short", "unsigned short *|WORD *"};
inline constexpr TypeName kWchar{"_p_wchar_t", "wchar_t *|WCHAR *"};

}  // namespace binding::types

namespace binding {

// Wrapped<T>::kType names the record of T *; FromAddress turns the address a
// pointer object carries back into a T * (null when it is not one).
template <class T>
struct Wrapped;

template <class T, const TypeName &kRecord>
struct WrappedAs {
  static constexpr const TypeName &kType = kRecord;
  static T *FromAddress(void *address) { return static_cast<T *>(address); }
};

template <>
struct Wrapped<Scrivant> : WrappedAs<Scrivant, types::kScrivant> {};
template <>
struct Wrapped<IImageBuffer> : WrappedAs<IImageBuffer, types::kIImageBuffer> {};
template <>
struct Wrapped<CHistogramDist> : WrappedAs<CHistogramDist, types::kCHistogramDist> {};
template <>
struct Wrapped<HistogramDist> : WrappedAs<HistogramDist, types::kHistogramDist> {};
template <>
struct Wrapped<Gdiplus::Bitmap> : WrappedAs<Gdiplus::Bitmap, types::kGdiplusBitmap> {};
template <>
struct Wrapped<char> : WrappedAs<char, types::kChar> {};
template <>
struct Wrapped<wchar_t> : WrappedAs<wchar_t, types::kWchar> {};
template <>
struct Wrapped<int> : WrappedAs<int, types::kInt> {};

}  // namespace binding
