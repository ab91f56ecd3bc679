// _NullEngine: a draw engine that does nothing and records nothing, so that
// the call-cost rows of multi-argument methods measure the way to the engine
// and not the engine. register() makes it the process's engine for the
// objects created until revoke(); its point queries report no points.
#include <Python.h>

#include <atomic>
#include <utility>

#include "platform/com/class_factory.h"
#include "scrivant/draw_engine.h"

namespace {

class NullDrawEngine final : public IDrawEngine {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDrawEngine)) {
      *ppvObject = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IDrawEngine *>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG remaining = --m_references;
    if (remaining == 0) delete this;
    return remaining;
  }

  HRESULT STDMETHODCALLTYPE InitBuffer(char *, int, int, int, char *) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AllocateBuffer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReleaseBuffer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Unused6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrawTmpGraph() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DrawHistogramGraphRGB(int *, int *, int *, int, int) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawEllipse(int, int, int, int, int, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DrawRedEyeCursor(int, int, int, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DrawBrushCursor(int, int, int, int, int, int, int, int,
                                            const wchar_t *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawSpotRemovalCursor(int, int, int, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DrawSpotRemovalEllipse(float, float, float, float, ARGB_COLOR, int,
                                                   bool, bool) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawArrow(int, int, int, ARGB_COLOR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DrawToneCurve(int *) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetToneCurveColor(const BYTE *) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetHistogramColor(const BYTE *, const BYTE *) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Unused21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused22() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused23() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused24() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused25() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE drawZigzagLine(ZigzagVertex *, int, const DWORD *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CleanDrawGraph() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateIrregularLine(LinePoint *, BYTE *, int, double) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateIrregularLinePoints(LinePoint *, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateSelectionMask(MaskPoint *, DWORD *count, IImageBuffer *, double,
                                                MaskROI, MaskROI, int, int, int, int,
                                                bool) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetIrregularLineStyle(bool, const BYTE *, bool) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddIrregularLineBGImgShift() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TransformMaskPoints(MaskPoint *, DWORD *count, MaskPoint32 *, int,
                                                double, int, int, int, int) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetUpdateMaskCB(PFN_MASK_UPDATED_CB, void *) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SaveGraphToImage(const wchar_t *, const wchar_t *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorComponent(int, int *) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE HideAllPoints() override { return S_OK; }

 private:
  ~NullDrawEngine() = default;
  std::atomic<ULONG> m_references{1};
};

ClassFactory<NullDrawEngine> g_factory;
DWORD g_cookie = 0;

PyObject *Register(PyObject *, PyObject *) {
  if (g_cookie == 0) {
    const HRESULT hr = CoRegisterClassObject(CLSID_DrawEngine, &g_factory, CLSCTX_INPROC_SERVER,
                                             REGCLS_MULTIPLEUSE, &g_cookie);
    if (FAILED(hr)) return PyErr_Format(PyExc_RuntimeError, "CoRegisterClassObject: 0x%08x", hr);
  }
  Py_RETURN_NONE;
}

PyObject *Revoke(PyObject *, PyObject *) {
  if (g_cookie != 0) CoRevokeClassObject(std::exchange(g_cookie, 0));
  Py_RETURN_NONE;
}

PyMethodDef g_methods[] = {
    {"register", Register, METH_NOARGS, "Makes the null engine the process's draw engine."},
    {"revoke", Revoke, METH_NOARGS, "Revokes the registration."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyMODINIT_FUNC init_NullEngine() {
  Py_InitModule3("_NullEngine", g_methods, "A draw engine that does nothing, for benchmarks.");
}
