// IDrawEngine: the draw engine component's interface, its identifiers and the
// records its operations take. Slot order is binary layout: slots 6 to 9 and
// 21 to 25 are not used by the module and are kept as named placeholders.
#pragma once

#include <cstdint>

#include "platform/types/wintypes.h"

class IImageBuffer;

// {5C858487-D7C2-4EA5-906F-7F3E53ABDB08}
extern "C" const CLSID CLSID_DrawEngine;
// {E4CB67F2-3F13-4FB4-AD0A-18271C10FBCE}
extern "C" const IID IID_IDrawEngine;

// A region of an image, passed by value. All fields start at 0.
struct MaskROI {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  float threshold;  // the region's engine parameter
};

// A point the engine reports for a mask.
struct MaskPoint {
  std::int16_t x;
  std::int16_t y;
  std::int16_t value;
};

// A mask point as the module hands it to the engine.
struct MaskPoint32 {
  std::int32_t x;
  std::int32_t y;
  std::int32_t value;
};

// A point of an irregular line.
struct LinePoint {
  std::int32_t x;
  std::int32_t y;
};

// A vertex of a zigzag line: only x and y carry data, the rest stay 0.
struct ZigzagVertex {
  std::int32_t reserved0;
  std::int32_t x;
  std::int32_t y;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t reserved3;
};

static_assert(sizeof(MaskROI) == 20);
static_assert(sizeof(MaskPoint) == 6);
static_assert(sizeof(MaskPoint32) == 12);
static_assert(sizeof(LinePoint) == 8);
static_assert(sizeof(ZigzagVertex) == 24);

// Called by the engine, on a thread of its own, when a mask update completed.
using PFN_MASK_UPDATED_CB = int (*)(void *pCallBackPara, int value);

// ARGB colours (0xAARRGGBB) travel by value as ARGB_COLOR; four-byte colours
// (bytes in tuple order) by address as const BYTE *.
using ARGB_COLOR = DWORD;

struct IDrawEngine : IUnknown {
  // 3
  virtual HRESULT STDMETHODCALLTYPE InitBuffer(char *buffer, int length, int width, int height,
                                               char *format) = 0;
  virtual HRESULT STDMETHODCALLTYPE AllocateBuffer() = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer() = 0;   // 5
  virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
  virtual HRESULT STDMETHODCALLTYPE DrawTmpGraph() = 0;  // 10
  // 11
  virtual HRESULT STDMETHODCALLTYPE DrawHistogramGraphRGB(int *red, int *green, int *blue,
                                                          int count, int peak) = 0;
  // 12
  virtual HRESULT STDMETHODCALLTYPE DrawEllipse(int x, int y, int width, int height,
                                                int lineWidth, int style) = 0;
  // 13
  virtual HRESULT STDMETHODCALLTYPE DrawRedEyeCursor(int x, int y, int radius, int flags) = 0;
  // 14
  virtual HRESULT STDMETHODCALLTYPE DrawBrushCursor(int x, int y, int outerRadius,
                                                    int innerRadius, int lineWidth, int color,
                                                    int shape, int flags,
                                                    const wchar_t *label) = 0;
  // 15
  virtual HRESULT STDMETHODCALLTYPE DrawSpotRemovalCursor(int x, int y, int radius,
                                                          int flags) = 0;
  // 16
  virtual HRESULT STDMETHODCALLTYPE DrawSpotRemovalEllipse(float centerX, float centerY,
                                                           float radiusX, float radiusY,
                                                           ARGB_COLOR color, int lineWidth,
                                                           bool filled, bool centerHandle) = 0;
  // 17
  virtual HRESULT STDMETHODCALLTYPE DrawArrow(int tipX, int tipY, int angle,
                                              ARGB_COLOR color) = 0;
  // 18: 256 (x, y) pairs
  virtual HRESULT STDMETHODCALLTYPE DrawToneCurve(int *points) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetToneCurveColor(const BYTE *color) = 0;  // 19
  // 20
  virtual HRESULT STDMETHODCALLTYPE SetHistogramColor(const BYTE *bars,
                                                      const BYTE *background) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused22() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused23() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused24() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused25() = 0;
  // 26
  virtual HRESULT STDMETHODCALLTYPE drawZigzagLine(ZigzagVertex *vertices, int count,
                                                   const DWORD *color) = 0;
  virtual HRESULT STDMETHODCALLTYPE CleanDrawGraph() = 0;  // 27
  // 28
  virtual HRESULT STDMETHODCALLTYPE UpdateIrregularLine(LinePoint *points, BYTE *flags,
                                                        int count, double zoom) = 0;
  // 29
  virtual HRESULT STDMETHODCALLTYPE UpdateIrregularLinePoints(LinePoint *points, int count) = 0;
  // 30: two-pass point query; points is null on the first pass.
  virtual HRESULT STDMETHODCALLTYPE UpdateSelectionMask(MaskPoint *points, DWORD *count,
                                                        IImageBuffer *mask, double zoom,
                                                        MaskROI region, MaskROI roi, int viewX,
                                                        int viewY, int width, int height,
                                                        bool invert) = 0;
  // 31
  virtual HRESULT STDMETHODCALLTYPE SetIrregularLineStyle(bool dashed, const BYTE *color,
                                                          bool closed) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddIrregularLineBGImgShift() = 0;  // 32
  // 33: two-pass point query; points is null on the first pass.
  virtual HRESULT STDMETHODCALLTYPE TransformMaskPoints(MaskPoint *points, DWORD *count,
                                                        MaskPoint32 *input, int inputCount,
                                                        double scale, int left, int top,
                                                        int right, int bottom) = 0;
  // 34: null callback and context unregister.
  virtual HRESULT STDMETHODCALLTYPE SetUpdateMaskCB(PFN_MASK_UPDATED_CB callback,
                                                    void *context) = 0;
  // 35
  virtual HRESULT STDMETHODCALLTYPE SaveGraphToImage(const wchar_t *path,
                                                     const wchar_t *what) = 0;
  // 36
  virtual HRESULT STDMETHODCALLTYPE SetColorComponent(int count, int *components) = 0;
  virtual HRESULT STDMETHODCALLTYPE HideAllPoints() = 0;  // 37

 protected:
  ~IDrawEngine() = default;
};
