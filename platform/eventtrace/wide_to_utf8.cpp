/*
 * Encodes a null-terminated wide string as UTF-8, one unit at a time: a unit that is no scalar
 * value is swapped for the replacement character before its bytes are appended.
 */
#include "platform/eventtrace/wide_to_utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void AppendUtf8(char32_t c, std::string *out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
    return;
  }
  // Lead byte marker and the number of continuation bytes for each length.
  const int continuation = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  static const unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
  // U+20AC has two continuation bytes: 0xE0 | 0x2 gives 0xE2, then shifts 6 and 0 give 0x82 and
  // 0xAC.
  out->push_back(static_cast<char>(kLead[continuation] | (c >> (6 * continuation))));
  for (int shift = 6 * (continuation - 1); shift >= 0; shift -= 6)
    out->push_back(static_cast<char>(0x80 | ((c >> shift) & 0x3F)));
}

}  // namespace

std::string WideToUtf8(const wchar_t *text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    const char32_t c = static_cast<char32_t>(*text);
    AppendUtf8(IsScalarValue(c) ? c : kReplacement, &out);
  }
  return out;
}
