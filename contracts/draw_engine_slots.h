// The slots of IDrawEngine after IUnknown's three, in vtable order, written
// once: every declaration of the interface and of its implementations is
// made from this list.
//
// DRAW_ENGINE_SLOTS(X) calls X(number, kind, name, parameters) for each slot:
//   OPERATION  an operation the module calls;
//   QUERY      a two-pass point query: points is null on the first pass,
//              which reports the count;
//   UNUSED     a placeholder the module never calls, kept for the layout.
#pragma once

#define DRAW_ENGINE_SLOTS(X)                                                                  \
  X(3, OPERATION, InitBuffer, (char *buffer, int length, int width, int height, char *format)) \
  X(4, OPERATION, AllocateBuffer, ())                                                         \
  X(5, OPERATION, ReleaseBuffer, ())                                                          \
  X(6, UNUSED, Unused6, ())                                                                   \
  X(7, UNUSED, Unused7, ())                                                                   \
  X(8, UNUSED, Unused8, ())                                                                   \
  X(9, UNUSED, Unused9, ())                                                                   \
  X(10, OPERATION, DrawTmpGraph, ())                                                          \
  X(11, OPERATION, DrawHistogramGraphRGB,                                                     \
    (int *red, int *green, int *blue, int count, int peak))                                   \
  X(12, OPERATION, DrawEllipse, (int x, int y, int width, int height, int lineWidth, int style)) \
  X(13, OPERATION, DrawRedEyeCursor, (int x, int y, int radius, int flags))                   \
  X(14, OPERATION, DrawBrushCursor,                                                           \
    (int x, int y, int outerRadius, int innerRadius, int lineWidth, int color, int shape,     \
     int flags, const wchar_t *label))                                                        \
  X(15, OPERATION, DrawSpotRemovalCursor, (int x, int y, int radius, int flags))              \
  X(16, OPERATION, DrawSpotRemovalEllipse,                                                    \
    (float centerX, float centerY, float radiusX, float radiusY, ARGB_COLOR color,            \
     int lineWidth, bool filled, bool centerHandle))                                          \
  X(17, OPERATION, DrawArrow, (int tipX, int tipY, int angle, ARGB_COLOR color))              \
  /* 256 (x, y) pairs */                                                                      \
  X(18, OPERATION, DrawToneCurve, (int *points))                                              \
  X(19, OPERATION, SetToneCurveColor, (const BYTE *color))                                    \
  X(20, OPERATION, SetHistogramColor, (const BYTE *bars, const BYTE *background))             \
  X(21, UNUSED, Unused21, ())                                                                 \
  X(22, UNUSED, Unused22, ())                                                                 \
  X(23, UNUSED, Unused23, ())                                                                 \
  X(24, UNUSED, Unused24, ())                                                                 \
  X(25, UNUSED, Unused25, ())                                                                 \
  X(26, OPERATION, drawZigzagLine, (ZigzagVertex * vertices, int count, const DWORD *color))  \
  X(27, OPERATION, CleanDrawGraph, ())                                                        \
  X(28, OPERATION, UpdateIrregularLine,                                                       \
    (LinePoint * points, BYTE * flags, int count, double zoom))                               \
  X(29, OPERATION, UpdateIrregularLinePoints, (LinePoint * points, int count))                \
  X(30, QUERY, UpdateSelectionMask,                                                           \
    (MaskPoint * points, DWORD * count, IImageBuffer * mask, double zoom, MaskROI region,     \
     MaskROI roi, int viewX, int viewY, int width, int height, bool invert))                  \
  X(31, OPERATION, SetIrregularLineStyle, (bool dashed, const BYTE *color, bool closed))      \
  X(32, OPERATION, AddIrregularLineBGImgShift, ())                                            \
  X(33, QUERY, TransformMaskPoints,                                                           \
    (MaskPoint * points, DWORD * count, MaskPoint32 * input, int inputCount, double scale,    \
     int left, int top, int right, int bottom))                                               \
  /* a null callback and context unregister */                                                \
  X(34, OPERATION, SetUpdateMaskCB, (PFN_MASK_UPDATED_CB callback, void *context))            \
  X(35, OPERATION, SaveGraphToImage, (const wchar_t *path, const wchar_t *what))              \
  X(36, OPERATION, SetColorComponent, (int count, int *components))                           \
  X(37, OPERATION, HideAllPoints, ())

// Inside a class derived from IDrawEngine: every slot declared as an
// override, each defined elsewhere.
#define DRAW_ENGINE_SLOT_OVERRIDE(number, kind, name, parameters) \
  HRESULT STDMETHODCALLTYPE name parameters override;
#define DRAW_ENGINE_DECLARE_ALL_SLOTS DRAW_ENGINE_SLOTS(DRAW_ENGINE_SLOT_OVERRIDE)

// Inside a class derived from IDrawEngine: the operations and queries
// declared as overrides, the placeholders answering E_NOTIMPL.
#define DRAW_ENGINE_USED_SLOT_OVERRIDE(number, kind, name, parameters) \
  DRAW_ENGINE_USED_SLOT_OVERRIDE_##kind(name, parameters)
#define DRAW_ENGINE_USED_SLOT_OVERRIDE_OPERATION(name, parameters) \
  HRESULT STDMETHODCALLTYPE name parameters override;
#define DRAW_ENGINE_USED_SLOT_OVERRIDE_QUERY DRAW_ENGINE_USED_SLOT_OVERRIDE_OPERATION
#define DRAW_ENGINE_USED_SLOT_OVERRIDE_UNUSED(name, parameters) \
  HRESULT STDMETHODCALLTYPE name parameters override { return E_NOTIMPL; }
#define DRAW_ENGINE_DECLARE_USED_SLOTS DRAW_ENGINE_SLOTS(DRAW_ENGINE_USED_SLOT_OVERRIDE)
