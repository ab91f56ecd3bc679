// The selection mask: UpdateSelectionMask and its completion notices.
#include <cstdint>
#include <cwchar>
#include <vector>

#include "callback/py_notice_guard.h"
#include "python_helpers/py_ref.h"
#include "contracts/image_buffer.h"
#include "diag/debug_msg.h"
#include "python_helpers/int_tuple.h"
#include "mask/notice_targets.h"
#include "mask/point_query.h"
#include "scrivant/engine_call.h"
#include "scrivant/scrivant.h"
#include "scrivant/tuple_fields.h"

namespace {

// The list of (x, y, value) for the points whose value is positive; null
// with the error set when it cannot be built. Built directly, at the
// interpreter's own speed: the list at its final size, each tuple filled in
// place. Values (1 to 255 for a mask) are the interpreter's shared small ints,
// and the points of one row share their y; the tuples are not tracked by
// the cyclic collector.
PyObject *SelectedPointList(const std::vector<MaskPoint> &points) {
  Py_ssize_t selected = 0;
  for (const MaskPoint &point : points) selected += point.value > 0;
  PyRef list(PyList_New(selected));
  if (!list) return nullptr;
  PyRef y;
  int yValue = 0;
  Py_ssize_t i = 0;
  for (const MaskPoint &point : points) {
    if (point.value <= 0) continue;
    if (!y || point.y != yValue) {
      y.reset(PyInt_FromLong(point.y));
      if (!y) return nullptr;
      yValue = point.y;
    }
    Py_INCREF(y.get());
    PyObject *item = IntTriple(PyInt_FromLong(point.x), y.get(), PyInt_FromLong(point.value));
    // The list's unfilled items are null, which it can free.
    if (item == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), i++, item);
  }
  return list.release();
}

}  // namespace

PyObject *Scrivant::UpdateSelectionMask(IImageBuffer *image, double zoom, PyObject *region,
                                        PyObject *roi, int viewX, int viewY, int width, int height,
                                        bool invert) {
  if (m_pDrawEngine == nullptr || image == nullptr) Py_RETURN_NONE;
  if (width < 1 || height < 1) {
    DebugMsg("[Scrivant][UpdateSelectionMask][ERROR]Image size is : (%d, %d)", width, height);
    Py_RETURN_NONE;
  }
  if (image->GetBytesPerPixel() != 1) {
    DebugMsg("[Scrivant][UpdateSelectionMask][ERROR]GetBytesPerPixel : %d",
             image->GetBytesPerPixel());
    Py_RETURN_NONE;
  }
  MaskROI stRegion{};
  ReadTupleFields(region, "iiii", &stRegion.x, &stRegion.y, &stRegion.width, &stRegion.height);
  MaskROI stMaskROI{};
  ReadTupleFields(roi, "iiiif", &stMaskROI.x, &stMaskROI.y, &stMaskROI.width, &stMaskROI.height,
                  &stMaskROI.threshold);
  if (stMaskROI.width == 0 || stMaskROI.height == 0) {
    DebugMsg("[Scrivant][UpdateSelectionMask][ERROR]stMaskROI size =0");
    Py_RETURN_NONE;
  }
  // Reading the tuples may have run Python code that uninitialised this
  // object: the engine pointer is read again here, and null means no engine.
  std::vector<MaskPoint> points;
  const bool called = CallEngineUnlocked(m_pDrawEngine, [&](IDrawEngine &engine) {
    points = QueryMaskPoints([&](MaskPoint *records, DWORD *count) {
      return engine.UpdateSelectionMask(records, count, image, zoom, stRegion, stMaskROI, viewX,
                                        viewY, width, height, invert);
    });
  });
  if (!called) Py_RETURN_NONE;
  return SelectedPointList(points);
}

bool Scrivant::SetUpdateMaskCB(PyObject *callable) {
  if (m_pDrawEngine == nullptr) return false;
  const bool unregister = callable == nullptr || callable == Py_None;
  // The Python side first: a notice arriving before the engine call reads
  // the callable under the lock (CallCallback), so it finds either the old
  // one or the new one.
  SetCallback(unregister ? nullptr : callable);
  // Once set, Uninitialize unregisters before it lets the engine go.
  if (!unregister) m_bMaskCallbackRegistered = true;
  // The engine's notice thread will take the interpreter lock to call the
  // callable: the lock must exist before then. A process that has started
  // no Python thread yet runs without one, and a notice would then run
  // Python alongside this thread.
  if (!unregister) {
    PyCompat_InitThreads();
    PyNoticeGuard::WatchInterpreterExit();
  }
  // Dropping the old callable may have run Python code that uninitialised
  // this object: then nothing registers.
  IDrawEngine *const engine = m_pDrawEngine;
  if (engine == nullptr) return false;
  // The engine call lets the lock go (the engine may wait for a notice in
  // progress, which needs the lock), so the calls of several threads may
  // overtake one another on their way to the engine: each registers what
  // the object holds when it starts, and registers again if another one
  // started meanwhile, so that the last to reach the engine leaves it as the
  // Python side is. The object stays alive meanwhile (a delete waits for the
  // calls running on it), but another thread may uninitialise it after its
  // unregistration: a registration that reached the engine after that is
  // taken back, and until then its notices are dropped (m_fnMaskUpdatedCB).
  Scrivant *const self = this;
  engine->AddRef();
  for (;;) {
    const std::uint64_t started = ++m_maskRegistrations;
    const bool wanted = m_pCallback.load() != nullptr;
    {
      PyAllowThreads allowThreads;
      if (wanted) {
        engine->SetUpdateMaskCB(&Scrivant::m_fnMaskUpdatedCB, self);
      } else {
        engine->SetUpdateMaskCB(nullptr, nullptr);
      }
    }
    if (m_pDrawEngine != engine) {
      if (wanted) {
        PyAllowThreads allowThreads;
        engine->SetUpdateMaskCB(nullptr, nullptr);
      }
      break;
    }
    if (m_maskRegistrations == started) break;
  }
  PyAllowThreads allowThreads;
  engine->Release();  // may stop the engine's notice thread: without the lock
  return true;
}

int Scrivant::m_fnMaskUpdatedCB(void *pCallBackPara, int value) {
  if (pCallBackPara == nullptr) {
    DebugMsg("Scrivant::m_fnMaskUpdatedCB Null Pointer : pCallBackPara\n");
    return E_POINTER;
  }
  if (value == 0) return 0;
  wchar_t text[11] = {};
  std::swprintf(text, 11, L"0x%x", static_cast<unsigned int>(value));
  // A notice may come after its object was uninitialised or deleted (they
  // do not wait for a notice in flight), or after a registration that
  // reached the engine after another thread's Uninitialize: it finds the
  // object no notice target and is dropped. The targets are read under the
  // lock, as they are written; none is taken once the interpreter exits.
  PyNoticeGuard lock;
  if (!lock) return 0;
  Scrivant *object = notice_targets::Find(pCallBackPara);
  if (object == nullptr) return 0;
  object->CallCallback("su", "MASK_UPDATE_COMPLETE", text);
  return 0;
}
