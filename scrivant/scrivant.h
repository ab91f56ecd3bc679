// Scrivant: the drawing object the Python user interface creates. It owns a
// hidden callback window and one callable slot (PyCallbackWnd) and one
// reference to the draw engine, to which most methods forward.
#pragma once

#include <Python.h>

#include "callback/py_callback_wnd.h"
#include "scrivant/draw_engine.h"

class Scrivant : public PyCallbackWnd {
 public:
  Scrivant();
  ~Scrivant() override;

  // Releases the engine and the tone-curve points; always S_OK.
  HRESULT Uninitialize();
  HRESULT InitBuffer(char *buffer, int length, int width, int height, char *format = nullptr);
  HRESULT AllocateBuffer();
  HRESULT ReleaseBuffer();

  // Overlays (scrivant/scrivant_overlays.cpp): forwarded with the lock held.
  HRESULT SetRedEyeColorComponent(int component);
  HRESULT DrawEllipse(int x, int y, int width, int height, int lineWidth, int style = 1);
  HRESULT DrawRedEyeCursor(int x, int y, int radius, int flags);
  HRESULT DrawBrushCursor(int x, int y, int outerRadius, int innerRadius, int lineWidth, int color,
                          int shape, int flags, wchar_t *label);
  HRESULT DrawSpotRemovalCursor(int x, int y, int radius, int flags);
  HRESULT DrawSpotRemovalEllipse(float centerX, float centerY, float radiusX, float radiusY,
                                 PyObject *colour, int lineWidth, bool filled, bool centerHandle);
  HRESULT DrawArrow(int tipX, int tipY, int angle, PyObject *colour);
  HRESULT HideAllPoints();

  // Irregular line (mask/irregular_line.cpp).
  HRESULT SetIrregularLineStyle(bool dashed, PyObject *colour, bool closed);

 protected:
  IDrawEngine *m_pDrawEngine;
  int (*m_pToneCurvePoints)[2];  // 256 (x, y) pairs once DrawToneCurve ran
  bool m_bToneCurvePointsAllocated;
};
