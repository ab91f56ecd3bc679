// ClassFactory<T>: the class object of an in-process server whose objects are
// T. A T is made with one reference and answers QueryInterface. The class
// object lives as long as its library and is never destroyed, so its
// references and LockServer locks only count towards DllCanUnloadNow.
#pragma once

#include <atomic>
#include <new>

#include "platform/com/objbase.h"

template <class T>
class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
      *ppvObject = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IClassFactory *>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_locks); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_locks); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *pUnkOuter, REFIID riid,
                                           void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    T *object = nullptr;
    try {
      object = new T();
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    const HRESULT hr = object->QueryInterface(riid, ppvObject);
    object->Release();  // the creation's reference; the caller holds its own
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
    fLock ? ++m_locks : --m_locks;
    return S_OK;
  }

  // DllGetClassObject of a library that serves this one class as `served`.
  HRESULT GetClassObject(REFCLSID served, REFCLSID rclsid, REFIID riid, void **ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, served)) return CLASS_E_CLASSNOTAVAILABLE;
    return QueryInterface(riid, ppv);
  }

  // Class object references and server locks held now.
  long Locks() const { return m_locks; }

 private:
  std::atomic<long> m_locks{0};
};
