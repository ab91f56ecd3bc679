// The irregular (free-hand) selection line: its points, its style and the
// shift of its background pattern.
#include <vector>

#include "diag/debug_msg.h"
#include "python_helpers/engine_list_reader.h"
#include "scrivant/colour_forms.h"
#include "scrivant/engine_call.h"
#include "scrivant/scrivant.h"
#include "scrivant/tuple_fields.h"

HRESULT Scrivant::UpdateIrregularLine(PyObject *pLstLineMask, bool pointsOnly, double zoom) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  if (pLstLineMask == nullptr) {
    DebugMsg("Scrivant::UpdateIrregularLine Null Pointer : pLstLineMask\n");
    return E_POINTER;
  }
  // Not a list, an empty one, or one too long for the engine's count.
  const Py_ssize_t count = EngineListSize(pLstLineMask);
  if (count < 1) return E_FAIL;
  std::vector<LinePoint> points(count, LinePoint{0, 0});
  std::vector<BYTE> flags(count, 0);
  ReadListElements(pLstLineMask, count, [&](Py_ssize_t i, PyObject *element) {
    ReadTupleFields(element, "iib", &points[i].x, &points[i].y, &flags[i]);
  });
  // The engine pointer is read after the elements, whose reading may have
  // uninitialised this object; without an engine the answer is E_FAIL.
  return EngineResultUnlocked(m_pDrawEngine, [&](IDrawEngine &engine) {
    if (pointsOnly) return engine.UpdateIrregularLinePoints(points.data(), static_cast<int>(count));
    return engine.UpdateIrregularLine(points.data(), flags.data(), static_cast<int>(count), zoom);
  });
}

HRESULT Scrivant::SetIrregularLineStyle(bool dashed, PyObject *colour, bool closed) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  const FourByteColour fourBytes = FourByteColourOf(colour);
  // Reading the colour may run Python code, which may uninitialise this
  // object: the engine is tested again afterwards.
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->SetIrregularLineStyle(dashed, fourBytes.data(), closed);
}

HRESULT Scrivant::AddIrregularLineBGImgShift() {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->AddIrregularLineBGImgShift();
}
