// Scrivant: the drawing object the Python user interface creates. It owns a
// hidden callback window and one callable slot (PyCallbackWnd) and one
// reference to the draw engine, to which most methods forward.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "callback/py_callback_wnd.h"
#include "contracts/draw_engine.h"
#include "contracts/image_buffer.h"
#include "lifetime/lifetime.h"
#include "lifetime/running_calls.h"

class CHistogramDist;
namespace Gdiplus {
class Bitmap;
}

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

  // Zigzag line (lines/zigzag_line.cpp).
  HRESULT drawZigzagLine(int unusedFirst, int unusedSecond, PyObject *points);

  // Selection mask (mask/selection_mask.cpp): the list of (x, y, value) of
  // the selected mask points, or None.
  PyObject *UpdateSelectionMask(IImageBuffer *image, double zoom, PyObject *region, PyObject *roi,
                                int viewX, int viewY, int width, int height, bool invert = false);

  // Irregular line and mask points (lines/irregular_line.cpp,
  // mask/mask_points.cpp).
  HRESULT UpdateIrregularLine(PyObject *pLstLineMask, bool pointsOnly, double zoom);
  HRESULT SetIrregularLineStyle(bool dashed, PyObject *colour, bool closed);
  HRESULT AddIrregularLineBGImgShift();
  PyObject *TransformMaskPoints(PyObject *points, double scale, int limitX, int limitY, int offsetX,
                                int offsetY);

  // Mask hit test (mask/mask_hit_test.cpp): whether (x, y) lies inside the
  // 8-bit mask image. Needs no engine.
  bool MaskHitTest(IImageBuffer *pVOQImageBuffer, int x, int y);

  // Registers callable for mask-completion notices (None unregisters);
  // false without an engine (mask/selection_mask.cpp).
  bool SetUpdateMaskCB(PyObject *callable);
  // What the engine calls, on a thread of its own, when a mask update
  // completed; pCallBackPara is the Scrivant that registered.
  static int m_fnMaskUpdatedCB(void *pCallBackPara, int value);

  // Histogram and tone-curve graphs (graphs/).
  HRESULT DrawTmpGraph();
  HRESULT DrawHistogramGraphRGB(int *red, int *green, int *blue, int count, int peak);
  HRESULT DrawHistogramGraphByStructure(CHistogramDist *ptrHistgramDist);
  HRESULT SetHistigramColorComponent(int component);
  HRESULT DrawToneCurve(PyObject *levels, int width, int height);
  HRESULT SetToneCurveColor(PyObject *colour);
  HRESULT SetHistogramColor(PyObject *bars, PyObject *background);
  HRESULT SaveGraphToImage(wchar_t *path, wchar_t *what);
  // As above, given the texts' lengths: a zero character inside either (a
  // path such as "a.png\0.txt") is E_INVALIDARG rather than a shorter name.
  HRESULT SaveGraphToImage(wchar_t *path, std::size_t pathLength, wchar_t *what,
                           std::size_t whatLength);
  HRESULT CleanDrawGraph();

  // Image loading (imaging/); neither uses the draw engine.
  Gdiplus::Bitmap *g_fnCreateBitmapFromStream(char *data, int length);
  PyObject *GetBitmapFromImageFile(const wchar_t *path, int maxWidth, int maxHeight);
  // The same with the path's length known, as Python gives it: a path with a
  // NUL in it is refused (None) rather than cut at the NUL.
  PyObject *GetBitmapFromImagePath(std::wstring_view path, int maxWidth, int maxHeight);

  // The calls from Python running on this object: a delete through the
  // binding while any runs waits for the last of them (lifetime/running_calls.h).
  binding::RunningCalls m_runningCalls;
  // Tells the pointer objects of this object whether it is still there.
  binding::TrackedLife<Scrivant> m_lifetime{this};
  // Such a delete lets the held callable go, so that no notice reaches
  // Python once the delete returned, and unregisters it from the engine at
  // once (without the lock).
  void OnDeleteDeferred();

 protected:
  IDrawEngine *m_pDrawEngine;
  int (*m_pToneCurvePoints)[2];  // 256 (x, y) pairs once DrawToneCurve ran
  bool m_bToneCurvePointsAllocated;
  // Set once SetUpdateMaskCB registered m_fnMaskUpdatedCB: Uninitialize then
  // unregisters it before it releases the engine.
  bool m_bMaskCallbackRegistered;

 private:
  // Engine registrations begun by SetUpdateMaskCB, so that one that reached
  // the engine after another thread's can tell and register again.
  std::uint64_t m_maskRegistrations = 0;
};
