// The overlay commands: cursors, ellipses and arrows. Each tests the engine,
// converts its colour where it has one and forwards with the interpreter
// lock held; the engine's result code comes back unchanged.
//
// Reading a colour may run Python code (an element's __int__), and that code
// may uninitialise this object, so the engine pointer is tested again after
// the colour is read.
#include "scrivant/colour_forms.h"
#include "scrivant/scrivant.h"

HRESULT Scrivant::SetRedEyeColorComponent(int component) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  // The engine reads one component through the pointer; it gets our copy.
  int value = component;
  return m_pDrawEngine->SetColorComponent(1, &value);
}

HRESULT Scrivant::DrawEllipse(int x, int y, int width, int height, int lineWidth, int style) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawEllipse(x, y, width, height, lineWidth, style);
}

HRESULT Scrivant::DrawRedEyeCursor(int x, int y, int radius, int flags) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawRedEyeCursor(x, y, radius, flags);
}

HRESULT Scrivant::DrawBrushCursor(int x, int y, int outerRadius, int innerRadius, int lineWidth,
                                  int color, int shape, int flags, wchar_t *label) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawBrushCursor(x, y, outerRadius, innerRadius, lineWidth, color, shape,
                                        flags, label);
}

HRESULT Scrivant::DrawSpotRemovalCursor(int x, int y, int radius, int flags) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawSpotRemovalCursor(x, y, radius, flags);
}

HRESULT Scrivant::DrawSpotRemovalEllipse(float centerX, float centerY, float radiusX, float radiusY,
                                         PyObject *colour, int lineWidth, bool filled,
                                         bool centerHandle) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  if (colour == nullptr) return E_POINTER;
  const ARGB_COLOR argb = ArgbColourOf(colour);
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawSpotRemovalEllipse(centerX, centerY, radiusX, radiusY, argb, lineWidth,
                                               filled, centerHandle);
}

HRESULT Scrivant::DrawArrow(int tipX, int tipY, int angle, PyObject *colour) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  if (colour == nullptr) return E_POINTER;
  const ARGB_COLOR argb = ArgbColourOf(colour);
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawArrow(tipX, tipY, angle, argb);
}

HRESULT Scrivant::HideAllPoints() {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->HideAllPoints();
}
