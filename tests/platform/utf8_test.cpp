// UTF-8 and wide text: every length of sequence, the replacement of units
// that are no characters, and the strict decoding that makes a registry file
// with broken text read as malformed.
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using winplatform::Utf8ToWide;
using winplatform::WideToPathBytes;
using winplatform::WideToUtf8;

const struct {
  const wchar_t *wide;
  const char *utf8;
} kWellFormed[] = {
    {L"", ""},
    {L"plain\n", "plain\n"},
    {L"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},                            // two bytes
    {L"\u0800\u20ac\uffff", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf"},  // three bytes
    {L"\U00010000\U0010FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},    // four bytes
};

TEST(Utf8, EncodesAndDecodesEachLengthOfSequence) {
  for (const auto &c : kWellFormed) {
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    std::wstring decoded;
    ASSERT_TRUE(Utf8ToWide(c.utf8, &decoded)) << c.utf8;
    EXPECT_EQ(decoded, c.wide);
  }
}

TEST(Utf8, UnitsThatAreNoCharactersBecomeTheReplacement) {
  // A lone surrogate and a value beyond U+10FFFF.
  const wchar_t invalid[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000),
                             L'b', 0};
  EXPECT_EQ(WideToUtf8(invalid),
            "a\xef\xbf\xbd\xef\xbf\xbd"
            "b");
}

TEST(PathBytes, EscapesStandForBytesAndNonCharactersAreRefused) {
  const struct {
    std::wstring path;
    bool converts;
    std::string bytes;
  } cases[] = {
      {L"caf\u00e9/\U0001F600.png", true, "caf\xc3\xa9/\xf0\x9f\x98\x80.png"},
      {L"\xDC80\xDCE9\xDCFF", true, "\x80\xe9\xff"},  // the escaped bytes
      {L"\xDC7F", false, ""},                             // below the escapes
      {L"\xDD00", false, ""},                             // above them
      {L"\xD83D\xDE00", false, ""},                      // a pair is no character here
      {L"\x110000", false, ""},
      {std::wstring(L"a.png\0.txt", 10), false, ""},  // a NUL would cut the name
  };
  for (const auto &c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(WideToPathBytes(c.path, &out), c.converts) << testing::PrintToString(c.path);
    EXPECT_EQ(out, c.converts ? c.bytes : "untouched");
  }
}

TEST(Utf8, IllFormedSequencesAreRefusedWholesale) {
  const char *illFormed[] = {
      "\x80",              // continuation byte without a lead
      "a\xe2\x82",         // sequence cut short at the end
      "\xc3\x28",          // lead byte followed by a non-continuation
      "\xc0\xaf",          // overlong form of '/'
      "\xe0\x80\xaf",      // overlong in three bytes
      "\xed\xa0\x80",      // encoded surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "\xff",              // never a lead byte
  };
  for (const char *text : illFormed) {
    std::wstring out = L"untouched";
    EXPECT_FALSE(Utf8ToWide(text, &out)) << testing::PrintToString(text);
    EXPECT_EQ(out, L"untouched");
  }
}

}  // namespace
