// CEtwProvider on its own: registration and the unload steps of its
// destructor.
#include "diag/etw_provider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/diag/channel_reset.h"
#include "tests/diag/library_call_log.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr GUID kProviderId = {
    0x9AD3F8FA, 0xB0D3, 0x45A2, {0x8E, 0x95, 0x5D, 0x18, 0x99, 0xE0, 0xAD, 0x05}};

class EtwProviderTest : public testing::Test {
 protected:
  void SetUp() override { ResetChannel(); }
};

TEST_F(EtwProviderTest, DestructionUnregistersThenFreesTheLibrary) {
  REGHANDLE latest = 0;
  {
    CEtwProvider provider;
    ASSERT_TRUE(provider.Register(kProviderId));
    const REGHANDLE first = provider.RegHandle();
    // Registering again replaces the first handle, so the destructor has only the latest to
    // release.
    ASSERT_TRUE(provider.Register(kProviderId));
    latest = provider.RegHandle();
    EXPECT_NE(first, 0u);
    EXPECT_NE(latest, first);
    // Drops the load and registration entries; what the log holds after the closing brace comes
    // from the destructor alone.
    ClearCallLog();
  }
  EXPECT_THAT(CallLog(), ElementsAre("EventUnregister(" + std::to_string(latest) + ")",
                                     "FreeLibrary(advapi32.dll)"));
}

TEST_F(EtwProviderTest, UnusedProviderDestroysWithoutCalls) {
  { CEtwProvider provider; }
  // The library is loaded on demand, so a provider that never registered has nothing to free.
  EXPECT_THAT(CallLog(), IsEmpty());
}

TEST_F(EtwProviderTest, RegisterWithoutTheLibraryReturnsFalse) {
  FailLibraryLoads(true);
  CEtwProvider provider;
  EXPECT_FALSE(provider.Register(kProviderId));
  EXPECT_FALSE(provider.IsLoaded());
  EXPECT_EQ(provider.RegHandle(), 0u);
}

}  // namespace
