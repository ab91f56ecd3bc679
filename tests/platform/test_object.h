// A tiny COM class for the activation tests: objects that say which class
// object made them.
#pragma once

#include <atomic>

#include "platform/com/objbase.h"

struct ITestObject : IUnknown {
  virtual int STDMETHODCALLTYPE Origin() = 0;

 protected:
  // Protected and not virtual, so nobody can delete an object through the interface; its lifetime
  // ends through Release.
  ~ITestObject() = default;
};

// {6F1D2C3B-0A9E-4B8D-9C7F-123456789ABC}
inline constexpr IID IID_ITestObject = {
    0x6F1D2C3B, 0x0A9E, 0x4B8D, {0x9C, 0x7F, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
// {0B7C4E21-5D3A-4F60-8E19-ABCDEF012345}
inline constexpr CLSID CLSID_TestObject = {
    0x0B7C4E21, 0x5D3A, 0x4F60, {0x8E, 0x19, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45}};

// What Origin() answers for objects of the test server library.
constexpr int kFromServerLibrary = 2;

// Reference counting and QueryInterface for one interface besides IUnknown.
template <typename Interface>
class TestUnknown : public Interface {
 public:
  // The one interface answered besides IUnknown; it has to be the IID of Interface, since
  // QueryInterface casts to that type on a match.
  explicit TestUnknown(REFIID iid) : iid_(iid) {}
  // Virtual so that the delete in Release also runs the derived destructor.
  virtual ~TestUnknown() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
    // The comma expression clears *ppv first and then returns E_NOINTERFACE.
    if (riid != IID_IUnknown && riid != iid_) return *ppv = nullptr, E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<Interface *>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because references_ no longer exists after the delete.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  ULONG references() const { return references_; }

 private:
  const IID iid_;
  // Starts at one: whoever calls new owns that reference and must release it.
  std::atomic<ULONG> references_{1};
};

class TestObject : public TestUnknown<ITestObject> {
 public:
  explicit TestObject(int origin) : TestUnknown(IID_ITestObject), origin_(origin) {}
  int STDMETHODCALLTYPE Origin() override { return origin_; }

 private:
  int origin_;
};

class TestFactory : public TestUnknown<IClassFactory> {
 public:
  explicit TestFactory(int origin) : TestUnknown(IID_IClassFactory), origin_(origin) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override {
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto *object = new TestObject(origin_);
    HRESULT hr = object->QueryInterface(riid, ppv);
    // Drops the reference from new. On success the count goes 1, 2, 1 and the caller holds the
    // last one; if the interface was refused it goes from 1 to 0 and the object is deleted here.
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  int origin_;
};
