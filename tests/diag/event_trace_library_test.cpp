// The event-trace library's entry points: handles and refusals.
#include <gtest/gtest.h>

#include <set>

#include "platform/eventtrace/evntprov.h"

namespace {

// Calls the platform's event-trace functions directly, without the channel or a provider object,
// and checks the status codes and handles they return. Cases that need a valid handle register one
// first.
constexpr GUID kProviderId = {
    0x9AD3F8FA, 0xB0D3, 0x45A2, {0x8E, 0x95, 0x5D, 0x18, 0x99, 0xE0, 0xAD, 0x05}};

TEST(EventTraceLibraryTest, EventRegisterRefusesNullArguments) {
  // An arbitrary nonzero start value, so that a write to it by the refused call would show.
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
    // insert reports false for a value already in the set, which exposes a repeated handle.
    // Handles from rounds 0 and 2 are released, so rounds 1 and 3 would catch their reuse.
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
  // Zero, a handle already given back, and a number this case was never given.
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
  // The handle is valid here, so the refusal can only be due to the null text.
  EXPECT_EQ(EventWriteString(handle, 5, 0, nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(EventUnregister(handle), ERROR_SUCCESS);
}

}  // namespace
