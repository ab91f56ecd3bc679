// The event-trace library's entry points: handles and refusals, and the
// UTF-8 form of the strings it writes.
#include <gtest/gtest.h>

#include <set>

#include "platform/eventtrace/evntprov.h"
#include "platform/eventtrace/wide_to_utf8.h"

namespace {

constexpr GUID kProviderId = {
    0x9AD3F8FA, 0xB0D3, 0x45A2, {0x8E, 0x95, 0x5D, 0x18, 0x99, 0xE0, 0xAD, 0x05}};

TEST(EventTraceLibraryTest, EventRegisterRefusesNullArguments) {
  REGHANDLE handle = 77;
  EXPECT_EQ(EventRegister(nullptr, nullptr, nullptr, &handle),
            static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(handle, 77u);
  EXPECT_EQ(EventRegister(&kProviderId, nullptr, nullptr, nullptr),
            static_cast<ULONG>(ERROR_INVALID_PARAMETER));
}

TEST(EventTraceLibraryTest, HandlesAreNonzeroAndNeverHandedOutTwice) {
  std::set<REGHANDLE> seen;
  for (int i = 0; i < 4; ++i) {
    REGHANDLE handle = 0;
    ASSERT_EQ(EventRegister(&kProviderId, nullptr, nullptr, &handle), ERROR_SUCCESS);
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(seen.insert(handle).second) << handle;
    EXPECT_EQ(EventWriteString(handle, 5, 0, L"text"), ERROR_SUCCESS);
    // Released handles are not reused.
    if (i % 2 == 0) {
      EXPECT_EQ(EventUnregister(handle), ERROR_SUCCESS);
    }
  }
}

TEST(EventTraceLibraryTest, UnknownHandlesAreRefused) {
  REGHANDLE released = 0;
  ASSERT_EQ(EventRegister(&kProviderId, nullptr, nullptr, &released), ERROR_SUCCESS);
  ASSERT_EQ(EventUnregister(released), ERROR_SUCCESS);
  const REGHANDLE unknown[] = {0, released, released + 1000};
  for (REGHANDLE handle : unknown) {
    EXPECT_EQ(EventWriteString(handle, 5, 0, L"text"), static_cast<ULONG>(ERROR_INVALID_HANDLE))
        << handle;
    EXPECT_EQ(EventUnregister(handle), static_cast<ULONG>(ERROR_INVALID_HANDLE)) << handle;
  }
}

TEST(EventTraceLibraryTest, NullStringIsRefused) {
  REGHANDLE handle = 0;
  ASSERT_EQ(EventRegister(&kProviderId, nullptr, nullptr, &handle), ERROR_SUCCESS);
  EXPECT_EQ(EventWriteString(handle, 5, 0, nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(EventUnregister(handle), ERROR_SUCCESS);
}

TEST(WideToUtf8Test, EncodesEachCodePointAndReplacesNonCharacters) {
  const struct {
    const wchar_t *wide;
    const char *utf8;
  } cases[] = {
      {nullptr, ""},
      {L"plain\n", "plain\n"},
      {L"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},                            // two bytes
      {L"\u0800\u20ac\uffff", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf"},  // three bytes
      {L"\U00010000\U0010FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},    // four bytes
  };
  for (const auto &c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
  // A lone surrogate and a value beyond U+10FFFF are not characters.
  const wchar_t invalid[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000),
                             L'b', 0};
  EXPECT_EQ(WideToUtf8(invalid),
            "a\xef\xbf\xbd\xef\xbf\xbd"
            "b");
}

}  // namespace
