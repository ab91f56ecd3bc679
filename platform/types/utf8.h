// UTF-8 <-> wide text, independent of the C locale. wchar_t is 32 bits here:
// one code point per unit.
#pragma once

#include <string>
#include <string_view>

namespace winplatform {

// Units that are not Unicode scalar values (surrogates, above U+10FFFF)
// become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// Strict decoding: false (and *out untouched) for any ill-formed sequence,
// overlong forms and encoded surrogates included.
bool Utf8ToWide(std::string_view text, std::wstring *out);

}  // namespace winplatform
