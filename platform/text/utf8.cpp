// Converting UTF-8 to and from wide text.
#include "platform/text/utf8.h"

namespace winplatform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

void AppendUtf8(char32_t c, std::string *out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC takes this branch and becomes E2 82 AC: the top four bits, then two groups of six.
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Length of the sequence a lead byte starts and the bits it contributes;
// 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead, char32_t *bits) {
  // The comma operator stores the payload bits first and then yields the length as the return
  // value.
  if (lead < 0x80) return *bits = lead, 1;
  if ((lead & 0xE0) == 0xC0) return *bits = lead & 0x1F, 2;
  if ((lead & 0xF0) == 0xE0) return *bits = lead & 0x0F, 3;
  if ((lead & 0xF8) == 0xF0) return *bits = lead & 0x07, 4;
  // Continuation bytes (0x80 to 0xBF) and 0xF8 upwards end here with *bits unset, so the caller
  // must test the length before using them.
  return 0;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t unit : text) {
    char32_t c = static_cast<char32_t>(unit);
    AppendUtf8(IsScalarValue(c) ? c : kReplacement, &out);
  }
  return out;
}

bool WideToPathBytes(std::wstring_view path, std::string *out) {
  std::string bytes;
  bytes.reserve(path.size());
  for (wchar_t unit : path) {
    const char32_t c = static_cast<char32_t>(unit);
    // U+DCE9 gives back the single byte 0xE9. U+DC00 to U+DC7F lie outside this range and are
    // refused below, since ASCII bytes have their own code points.
    if (c >= 0xDC80 && c <= 0xDCFF) {
      bytes.push_back(static_cast<char>(c - 0xDC00));
    } else if (c != 0 && IsScalarValue(c)) {
      AppendUtf8(c, &bytes);
    } else {
      return false;
    }
  }
  *out = std::move(bytes);
  return true;
}

bool Utf8ToWide(std::string_view text, std::wstring *out) {
  // The smallest code point that needs each length, indexed by length. The bytes C0 80 decode to 0
  // with length 2, which is below 0x80, and are rejected as overlong.
  static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  std::wstring result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    int length = SequenceLength(static_cast<unsigned char>(text[i]), &c);
    // A sequence cut off by the end of the text is refused here, before the loop below reads its
    // continuation bytes.
    if (length == 0 || i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (next & 0x3F);
    }
    if (c < kSmallest[length] || !IsScalarValue(c)) return false;
    result.push_back(static_cast<wchar_t>(c));
    i += length;
  }
  *out = std::move(result);
  return true;
}

}  // namespace winplatform
