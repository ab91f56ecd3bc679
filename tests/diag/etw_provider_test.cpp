// CEtwProvider on its own: registration and the unload steps of its
// destructor.
#include "diag/etw_provider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/diag/library_call_log.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr GUID kProviderId = {
    0x9AD3F8FA, 0xB0D3, 0x45A2, {0x8E, 0x95, 0x5D, 0x18, 0x99, 0xE0, 0xAD, 0x05}};

TEST(EtwProviderTest, DestructionUnregistersThenFreesTheLibrary) {
  {
    CEtwProvider provider;
    ASSERT_TRUE(provider.Register(kProviderId));
    ASSERT_TRUE(provider.Register(kProviderId));
    EXPECT_EQ(provider.RegHandle(), 2u);
    ClearCallLog();
  }
  EXPECT_THAT(CallLog(), ElementsAre("EventUnregister(2)", "FreeLibrary(advapi32.dll)"));
}

TEST(EtwProviderTest, UnusedProviderDestroysWithoutCalls) {
  ClearCallLog();
  { CEtwProvider provider; }
  EXPECT_THAT(CallLog(), IsEmpty());
}

TEST(EtwProviderTest, RegisterWithoutTheLibraryReturnsFalse) {
  FailLibraryLoads(true);
  CEtwProvider provider;
  EXPECT_FALSE(provider.Register(kProviderId));
  EXPECT_FALSE(provider.IsLoaded());
  EXPECT_EQ(provider.RegHandle(), 0u);
}

}  // namespace
