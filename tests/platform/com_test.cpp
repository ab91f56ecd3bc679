// COM activation: apartments, class objects registered in the process, and
// in-process servers found through the registry file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/com/objbase.h"
#include "platform/text/guid_format.h"
#include "tests/fixtures/temporary_registry.h"
#include "tests/platform/test_object.h"

namespace {

// What an object made by a class object registered in the process answers.
constexpr int kFromProcess = 1;

// A registry whose InprocServer32 entry for CLSID_TestObject names server.
std::string ServerEntry(const std::string &server) {
  std::wstring clsid = GuidToString(CLSID_TestObject);
  return std::string(TemporaryRegistry::kHeader) + "[HKEY_CLASSES_ROOT\\CLSID\\" +
         std::string(clsid.begin(), clsid.end()) + "\\InprocServer32]\n@=\"" + server + "\"\n";
}

class Apartment {
 public:
  Apartment() { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  ~Apartment() { CoUninitialize(); }
};

// CoCreateInstance for ITestObject: the result code and the object's origin
// (0 when there is none; *ppv must then be null).
std::pair<HRESULT, int> Create() {
  void *object = reinterpret_cast<void *>(0x1);  // must be overwritten
  HRESULT hr =
      CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestObject, &object);
  if (object == nullptr) return {hr, 0};
  auto *test = static_cast<ITestObject *>(object);
  int origin = test->Origin();
  test->Release();
  return {hr, origin};
}

TEST(Com, ApartmentsNestAndCount) {
  EXPECT_EQ(Create(), std::make_pair(CO_E_NOTINITIALIZED, 0));
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  // Still inside: the unknown class is the answer now, not the apartment.
  TemporaryRegistry registry;
  EXPECT_EQ(Create(), std::make_pair(REGDB_E_CLASSNOTREG, 0));
  std::thread([] { EXPECT_EQ(Create(), std::make_pair(CO_E_NOTINITIALIZED, 0)); }).join();
  CoUninitialize();
  EXPECT_EQ(Create(), std::make_pair(CO_E_NOTINITIALIZED, 0));
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestObject, nullptr),
      E_POINTER);
}

TEST(Com, ProcessClassObjectComesBeforeTheRegistry) {
  TemporaryRegistry registry;
  registry.Write(ServerEntry(TEST_SERVER_LIBRARY));
  Apartment apartment;
  EXPECT_EQ(Create(), std::make_pair(S_OK, kFromServerLibrary));

  auto *factory = new TestFactory(kFromProcess);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_TestObject, factory, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(factory->references(), 2u);
  EXPECT_EQ(Create(), std::make_pair(S_OK, kFromProcess));

  IClassFactory *classObject = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void **>(&classObject)),
            S_OK);
  EXPECT_EQ(classObject, static_cast<IClassFactory *>(factory));
  classObject->Release();

  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory->references(), 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  EXPECT_EQ(Create(), std::make_pair(S_OK, kFromServerLibrary));
  factory->Release();
}

TEST(Com, RegistryEntriesThatFail) {
  struct Case {
    const char *what;
    std::string registryText;
    HRESULT expected;
  } cases[] = {
      {"no entry", TemporaryRegistry::kHeader, REGDB_E_CLASSNOTREG},
      {"missing library", ServerEntry("no-such-server.so"), CO_E_DLLNOTFOUND},
      {"no DllGetClassObject", ServerEntry(LIBRARY_WITHOUT_SERVER), CO_E_ERRORINDLL},
  };
  TemporaryRegistry registry;
  Apartment apartment;
  for (const Case &c : cases) {
    registry.Write(c.registryText);
    EXPECT_EQ(Create(), std::make_pair(c.expected, 0)) << c.what;
  }
}

TEST(Com, ServerPathRelativeToTheRegistryFile) {
  TemporaryRegistry registry;
  ASSERT_EQ(symlink(TEST_SERVER_LIBRARY, (registry.folder() + "/server.so").c_str()), 0);
  registry.Write(ServerEntry("server.so"));
  Apartment apartment;
  EXPECT_EQ(Create(), std::make_pair(S_OK, kFromServerLibrary));
}

}  // namespace
