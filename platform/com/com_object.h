// ComObject<Object, Interface, kIid>: IUnknown for an in-process server's
// object that answers to IUnknown and to one interface. An object is made
// holding one reference; when the last one goes, Release calls the object's
// own LastRelease(), which deletes it or hands its delete to whichever
// thread must do it.
#pragma once

#include <atomic>

#include "platform/com/objbase.h"

template <class Object, class Interface, const IID &kIid>
class ComObject : public Interface {
 public:
  static bool Supports(REFIID riid) { return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIid); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (!Supports(riid)) {
      *ppvObject = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<Interface *>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG remaining = --m_references;
    if (remaining == 0) static_cast<Object *>(this)->LastRelease();
    return remaining;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;
  ComObject(const ComObject &) = delete;
  ComObject &operator=(const ComObject &) = delete;

 private:
  std::atomic<ULONG> m_references{1};
};
