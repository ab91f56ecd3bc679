// IDrawEngine: the draw engine component's interface, its identifiers and the
// records its operations take. Its slots are listed in draw_engine_slots.h;
// their order is binary layout.
#pragma once

#include <cstdint>

#include "contracts/draw_engine_slots.h"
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
#define DRAW_ENGINE_PURE_SLOT(number, kind, name, parameters) \
  virtual HRESULT STDMETHODCALLTYPE name parameters = 0;
  DRAW_ENGINE_SLOTS(DRAW_ENGINE_PURE_SLOT)
#undef DRAW_ENGINE_PURE_SLOT

 protected:
  ~IDrawEngine() = default;
};

// Each slot's number is its place in the list: the numbers say where a slot
// lies in the vtable, and a slot put in the wrong place does not compile.
namespace draw_engine_slot {
#define DRAW_ENGINE_SLOT_INDEX(number, kind, name, parameters) k##name,
enum Index { kLastOfIUnknown = 2, DRAW_ENGINE_SLOTS(DRAW_ENGINE_SLOT_INDEX) };
#undef DRAW_ENGINE_SLOT_INDEX
#define DRAW_ENGINE_SLOT_IN_PLACE(number, kind, name, parameters) \
  static_assert(k##name == (number), "slot " #name " is out of place");
DRAW_ENGINE_SLOTS(DRAW_ENGINE_SLOT_IN_PLACE)
#undef DRAW_ENGINE_SLOT_IN_PLACE
}  // namespace draw_engine_slot
