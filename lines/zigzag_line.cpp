// drawZigzagLine: a zigzag stroke through the given points, in the module's
// fixed colour.
#include <vector>

#include "python_helpers/engine_list_reader.h"
#include "scrivant/scrivant.h"
#include "scrivant/tuple_fields.h"

// 0xAARRGGBB: alpha 255, red 146, green 123, blue 29; the engine gets its
// address.
const DWORD g_zigzagLineColor = 0xFF927B1D;

HRESULT Scrivant::drawZigzagLine(int, int, PyObject *points) {
  if (m_pDrawEngine == nullptr || points == nullptr) return E_FAIL;
  // Fewer than two points, or not a list: nothing to draw.
  if (!PyList_Check(points) || PyList_GET_SIZE(points) <= 1) return S_FALSE;
  const Py_ssize_t count = EngineListSize(points);
  if (count < 0) return E_FAIL;  // too many for the engine's count
  std::vector<ZigzagVertex> vertices(count, ZigzagVertex{});
  ReadListElements(points, count, [&](Py_ssize_t i, PyObject *element) {
    ReadTupleFields(element, "ii", &vertices[i].x, &vertices[i].y);
  });
  // Reading the points may have uninitialised this object.
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->drawZigzagLine(vertices.data(), static_cast<int>(count),
                                       &g_zigzagLineColor);
}
