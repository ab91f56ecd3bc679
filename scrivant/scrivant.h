// Scrivant: the drawing object the Python user interface creates. It owns a
// hidden callback window and one callable slot (PyCallbackWnd) and one
// reference to the draw engine, to which most methods forward.
#pragma once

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

 protected:
  IDrawEngine *m_pDrawEngine;
  int (*m_pToneCurvePoints)[2];  // 256 (x, y) pairs once DrawToneCurve ran
  bool m_bToneCurvePointsAllocated;
};
