// Run-time library loading over dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/libraries/libloaderapi.h"

namespace {

// Checks that a Windows library name loads the right shared object and that failed loads and
// lookups set their own error codes. FolderOf asks dladdr which object holds an address, so the
// expected path follows the platform library wherever it is built; an address in no object gives
// "".
std::string FolderOf(const void *address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  std::string path = info.dli_fname;
  return path.substr(0, path.rfind('/'));
}

TEST(Libraries, Advapi32IsTheEventTraceLibraryBesideThePlatformLibrary) {
  HMODULE advapi = LoadLibraryA("ADVAPI32.DLL");
  ASSERT_NE(advapi, nullptr);
  FARPROC registerEntry = GetProcAddress(advapi, "EventRegister");
  ASSERT_NE(registerEntry, nullptr);
  Dl_info info{};
  // The entry's own address shows which file it came from, which a non-null handle would not.
  ASSERT_NE(dladdr(reinterpret_cast<void *>(registerEntry), &info), 0);
  EXPECT_EQ(std::string(info.dli_fname),
            FolderOf(reinterpret_cast<void *>(&LoadLibraryA)) + "/libadvapi32.so");
  EXPECT_TRUE(FreeLibrary(advapi));
}

TEST(Libraries, FailuresSetTheLastError) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("no-such-library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  // The narrow call left this same code behind, so without the reset the wide call could pass
  // without setting it.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(L"no-such-library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

  HMODULE library = LoadLibraryA(TEST_SERVER_LIBRARY);
  ASSERT_NE(library, nullptr);
  // Finding a real entry first ties the later null to the name, not to the handle.
  EXPECT_NE(GetProcAddress(library, "DllGetClassObject"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(library, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
