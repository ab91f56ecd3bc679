// UTF-8 <-> wide text, independent of the C locale. wchar_t is 32 bits here:
// one code point per unit.
#pragma once

#include <string>
#include <string_view>

namespace winplatform {

// Units that are not Unicode scalar values (surrogates, above U+10FFFF)
// become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// The bytes of a file name: UTF-8, except that the lone surrogates U+DC80 to
// U+DCFF stand for the single bytes 0x80 to 0xFF (Python 3's
// "surrogateescape"), so that a name that is not UTF-8 can be reached too.
// False (and *out untouched) for a NUL and for any other unit that is not a
// Unicode scalar value: such a name cannot be given to the file system.
bool WideToPathBytes(std::wstring_view path, std::string *out);

// Strict decoding: false (and *out untouched) for any ill-formed sequence,
// overlong forms and encoded surrogates included.
bool Utf8ToWide(std::string_view text, std::wstring *out);

}  // namespace winplatform
