// The engine as an in-process COM server: found through the registry,
// answering for IUnknown and IDrawEngine only, counting its references.
#include <dlfcn.h>

#include "tests/engine/engine_test_support.h"

namespace {

using EngineComTest = EngineTest;

TEST_F(EngineComTest, AnswersForItsTwoInterfacesOnly) {
  void *unknown = nullptr;
  // A successful query adds a reference, so the Release through the returned pointer must lead
  // back to 1, the reference the test began with.
  ASSERT_EQ(engine->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<void *>(engine));
  EXPECT_EQ(static_cast<IUnknown *>(unknown)->Release(), 1u);
  // Starts non-null, so that the null check below shows that the refused query cleared it.
  void *other = &unknown;
  EXPECT_EQ(engine->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(engine->QueryInterface(IID_IDrawEngine, nullptr), E_POINTER);
  EXPECT_EQ(engine->AddRef(), 2u);
  EXPECT_EQ(engine->Release(), 1u);
}

TEST_F(EngineComTest, UnusedSlotsAreNotImplemented) {
  for (HRESULT hr : {engine->Unused6(), engine->Unused7(), engine->Unused8(), engine->Unused9(),
                     engine->Unused21(), engine->Unused22(), engine->Unused23(), engine->Unused24(),
                     engine->Unused25()}) {
    EXPECT_EQ(hr, E_NOTIMPL);
  }
}

TEST_F(EngineComTest, ClassObjectRefusesAggregationAndOtherClasses) {
  // This handle keeps the library mapped after the last engine is gone, so canUnloadNow can still
  // be called at the end; dlclose has to come last.
  void *library = dlopen(DRAW_ENGINE_LIBRARY, RTLD_NOW);
  ASSERT_NE(library, nullptr);
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(library, "DllGetClassObject"));
  auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  void *factory = nullptr;
  // An interface id passed as the class id serves as a class the library does not offer.
  EXPECT_EQ(getClassObject(IID_IDrawEngine, IID_IClassFactory, &factory),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(getClassObject(CLSID_DrawEngine, IID_IClassFactory, &factory), S_OK);
  auto *classObject = static_cast<IClassFactory *>(factory);
  void *made = nullptr;
  EXPECT_EQ(classObject->CreateInstance(engine, IID_IDrawEngine, &made), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(classObject->CreateInstance(nullptr, IID_IClassFactory, &made), E_NOINTERFACE);
  EXPECT_EQ(made, nullptr);
  // With the factory released first, the engine is the one object this test still holds when it
  // asks whether the library may unload.
  classObject->Release();
  // The test's engine is alive: the library must stay.
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  engine->Release();
  // The reference was given up above, so the pointer is cleared before anything can use it again.
  engine = nullptr;
  EXPECT_EQ(canUnloadNow(), S_OK);
  dlclose(library);
}

}  // namespace
