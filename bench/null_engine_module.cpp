// _NullEngine: a draw engine that does nothing and records nothing, so that
// the call-cost rows of multi-argument methods measure the way to the engine
// and not the engine. register() makes it the process's engine for the
// objects created until revoke(); its point queries report no points.
#include <Python.h>

#include <utility>

#include "contracts/draw_engine.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_object.h"
#include "python_helpers/py_compat.h"

namespace {

// Every operation answers S_OK; the point queries report no points.
#define NULL_ENGINE_SLOT(number, kind, name, parameters) NULL_ENGINE_SLOT_##kind(name, parameters)
#define NULL_ENGINE_SLOT_OPERATION(name, parameters) \
  HRESULT STDMETHODCALLTYPE name parameters override { return S_OK; }
#define NULL_ENGINE_SLOT_QUERY(name, parameters)                 \
  HRESULT STDMETHODCALLTYPE name parameters override {           \
    if (count != nullptr) *count = 0;                            \
    return S_OK;                                                 \
  }
#define NULL_ENGINE_SLOT_UNUSED(name, parameters) \
  HRESULT STDMETHODCALLTYPE name parameters override { return E_NOTIMPL; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class NullDrawEngine final : public ComObject<NullDrawEngine, IDrawEngine, IID_IDrawEngine> {
 public:
  DRAW_ENGINE_SLOTS(NULL_ENGINE_SLOT)

 private:
  friend ComObject;
  ~NullDrawEngine() = default;
  void LastRelease() { delete this; }
};
#pragma GCC diagnostic pop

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

PY_MODULE_INIT(_NullEngine) {
  PY_MODULE_RETURN(PY_CREATE_MODULE("_NullEngine", g_methods,
                                    "A draw engine that does nothing, for benchmarks."));
}
