// Wide text <-> the UTF-16LE bytes in which Windows holds text data, such as
// a REG_SZ registry value. wchar_t is 32 bits here: one code point per unit,
// two UTF-16 units for a code point above U+FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace winplatform {

// The UTF-16LE bytes of text followed by a zero unit. Units that are not
// Unicode scalar values (surrogates, above U+10FFFF) become U+FFFD.
std::vector<unsigned char> WideToUtf16LeZ(std::wstring_view text);

// The text of size bytes of UTF-16LE, up to the first zero unit or the end;
// an odd last byte is no unit and is ignored. False (and *out untouched) for
// a surrogate that is not part of a pair.
bool Utf16LeToWide(const unsigned char *data, std::size_t size, std::wstring *out);

}  // namespace winplatform
