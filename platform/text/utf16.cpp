// Converting wide text to and from UTF-16LE bytes.
#include "platform/text/utf16.h"

namespace winplatform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUnit(char32_t unit, std::vector<unsigned char> *out) {
  out->push_back(static_cast<unsigned char>(unit & 0xFF));
  out->push_back(static_cast<unsigned char>(unit >> 8));
}

}  // namespace

std::vector<unsigned char> WideToUtf16LeZ(std::wstring_view text) {
  std::vector<unsigned char> out;
  out.reserve((text.size() + 1) * 2);
  for (wchar_t unit : text) {
    char32_t c = static_cast<char32_t>(unit);
    // Replacing first keeps c at or below 0x10FFFF, which the surrogate arithmetic below relies on
    // to stay within its two ranges.
    if (!IsScalarValue(c)) c = kReplacement;
    if (c < 0x10000) {
      AppendUnit(c, &out);
    } else {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give the unit D83D and the lower
      // ten, 0x200, give DE00.
      AppendUnit(0xD800 + ((c - 0x10000) >> 10), &out);
      AppendUnit(0xDC00 + ((c - 0x10000) & 0x3FF), &out);
    }
  }
  AppendUnit(0, &out);
  return out;
}

bool Utf16LeToWide(const unsigned char *data, std::size_t size, std::wstring *out) {
  const std::size_t units = size / 2;
  auto unitAt = [data](std::size_t i) {
    return static_cast<char32_t>(data[2 * i] | (data[2 * i + 1] << 8));
  };
  std::wstring result;
  result.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unitAt(i);
    // Whatever follows the first zero unit is not examined, so a stray surrogate there does not
    // cause a failure.
    if (c == 0) break;
    // The bounds test comes before unitAt(i + 1), so a high surrogate in the last unit is not read
    // past; it drops to the branch below and fails.
    if (IsHighSurrogate(c) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
      // The increment inside unitAt consumes the low half, so the loop does not meet it again as a
      // lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(++i) - 0xDC00);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      return false;
    }
    result.push_back(static_cast<wchar_t>(c));
  }
  *out = std::move(result);
  return true;
}

}  // namespace winplatform
