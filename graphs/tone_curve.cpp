// The tone curve and the graph canvas: DrawToneCurve turns 256 output levels
// into screen points kept in the object; the other methods forward. All of
// them keep the interpreter lock.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <new>

#include "python_helpers/engine_list_reader.h"
#include "scrivant/colour_forms.h"
#include "scrivant/scrivant.h"

namespace {

constexpr int kToneCurvePoints = 256;

// Levels are the first 256 items of a list, each an int or a long within the
// 32-bit range; anything else reads as nothing. Only the interpreter's own
// integer objects are read (no __int__ runs), through the list reader all the
// same, so that the list stays sound whatever its items are.
bool ReadLevels(PyObject *levels, int (&out)[kToneCurvePoints]) {
  if (!PyList_Check(levels) || PyList_GET_SIZE(levels) < kToneCurvePoints) return false;
  int read = 0;
  ReadListElements(levels, kToneCurvePoints, [&](Py_ssize_t i, PyObject *item) {
    long value;
    if (PyInt_Check(item)) {
      value = PyInt_AS_LONG(item);
    } else if (PyLong_Check(item)) {
      value = PyLong_AsLong(item);
      if (value == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
      }
    } else {
      return false;
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
      return false;
    out[i] = static_cast<int>(value);
    ++read;
    return true;
  });
  return read == kToneCurvePoints;
}

// The 32-bit value nearest to value.
int Saturated(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

// Point i is x = i * width / 255 and y = height - level * height / 255,
// limited to height - 1 from below the canvas's bottom row but not from
// above; both divisions truncate toward zero. The products are formed in 64
// bits, so large sizes or levels give the true quotient (saturated to 32
// bits) rather than a wrapped one.
HRESULT Scrivant::DrawToneCurve(PyObject *levels, int width, int height) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  int values[kToneCurvePoints];
  if (levels == nullptr || !ReadLevels(levels, values)) return E_INVALIDARG;
  if (!m_bToneCurvePointsAllocated) {
    m_pToneCurvePoints = new (std::nothrow) int[kToneCurvePoints][2];
    if (m_pToneCurvePoints == nullptr) return E_POINTER;
    m_bToneCurvePointsAllocated = true;
  }
  for (int i = 0; i < kToneCurvePoints; ++i) {
    const std::int64_t x = static_cast<std::int64_t>(i) * width / 255;
    std::int64_t y = height - static_cast<std::int64_t>(values[i]) * height / 255;
    if (y > static_cast<std::int64_t>(height) - 1) y = static_cast<std::int64_t>(height) - 1;
    m_pToneCurvePoints[i][0] = Saturated(x);
    m_pToneCurvePoints[i][1] = Saturated(y);
  }
  return m_pDrawEngine->DrawToneCurve(&m_pToneCurvePoints[0][0]);
}

// Reading the colour may run Python code that uninitialises this object.
HRESULT Scrivant::SetToneCurveColor(PyObject *colour) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  if (colour == nullptr) return E_POINTER;
  const FourByteColour curve = FourByteColourOf(colour);
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->SetToneCurveColor(curve.data());
}

HRESULT Scrivant::DrawTmpGraph() {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawTmpGraph();
}

HRESULT Scrivant::CleanDrawGraph() {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->CleanDrawGraph();
}

HRESULT Scrivant::SaveGraphToImage(wchar_t *path, wchar_t *what) {
  if (m_pDrawEngine == nullptr || path == nullptr || what == nullptr) return E_FAIL;
  return m_pDrawEngine->SaveGraphToImage(path, what);
}

HRESULT Scrivant::SaveGraphToImage(wchar_t *path, std::size_t pathLength, wchar_t *what,
                                   std::size_t whatLength) {
  if (m_pDrawEngine == nullptr || path == nullptr || what == nullptr) return E_FAIL;
  if (std::wcslen(path) != pathLength || std::wcslen(what) != whatLength) return E_INVALIDARG;
  return SaveGraphToImage(path, what);
}
