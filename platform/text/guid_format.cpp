// Writing and reading GUIDs in their braced registry form.
#include "platform/text/guid_format.h"

#include <cstdio>
#include <cwchar>

std::wstring GuidToString(REFGUID g) {
  // The text is 32 digits, 4 dashes and 2 braces, 38 characters in all, so 40 leaves room for the
  // terminator.
  wchar_t text[40];
  std::swprintf(text, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  return text;
}

bool GuidFromString(const std::wstring &text, GUID *guid) {
  std::wstring body = text;
  // Braces come off only as a pair. Text with just one of them keeps its length and fails the size
  // check below.
  if (body.size() == 38 && body.front() == L'{' && body.back() == L'}') body = body.substr(1, 36);
  if (body.size() != 36) return false;
  static const int dashes[] = {8, 13, 18, 23};
  for (int d : dashes)
    if (body[d] != L'-') return false;
  // Reads len digits from pos and stops at the first character that is not one, leaving *out
  // unwritten.
  auto hex = [&](size_t pos, size_t len, unsigned long long *out) {
    unsigned long long v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      wchar_t c = body[i];
      int digit = (c >= L'0' && c <= L'9')   ? c - L'0'
                  : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                  : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                                             : -1;
      if (digit < 0) return false;
      v = v * 16 + digit;
    }
    *out = v;
    return true;
  };
  unsigned long long d1, d2, d3, b;
  if (!hex(0, 8, &d1) || !hex(9, 4, &d2) || !hex(14, 4, &d3)) return false;
  // Parsing fills a local copy, so *guid keeps its old value when a later digit turns out to be
  // bad.
  GUID g;
  g.Data1 = static_cast<std::uint32_t>(d1);
  g.Data2 = static_cast<std::uint16_t>(d2);
  g.Data3 = static_cast<std::uint16_t>(d3);
  // Offsets of the digit pairs for Data4; the step from 21 to 24 passes over the dash at 23.
  static const size_t bytePos[] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!hex(bytePos[i], 2, &b)) return false;
    g.Data4[i] = static_cast<std::uint8_t>(b);
  }
  *guid = g;
  return true;
}
