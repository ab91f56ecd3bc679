// Comparing names without regard to case.
#include "platform/text/text_compare.h"

#include <cwctype>

namespace winplatform {
namespace {

// ASCII letters fold the same in every locale (no Turkish dotless i); the
// rest of Unicode follows the C library's tables.
wint_t UpperCase(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? c - (L'a' - L'A') : c;
  return std::towupper(static_cast<wint_t>(c));
}

}  // namespace

bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpperCase(a[i]) != UpperCase(b[i])) return false;
  return true;
}

std::wstring UpperCased(std::wstring_view text) {
  std::wstring upper(text.size(), L'\0');
  for (size_t i = 0; i < text.size(); ++i) upper[i] = static_cast<wchar_t>(UpperCase(text[i]));
  return upper;
}

}  // namespace winplatform
