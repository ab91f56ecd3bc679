// TransformMaskPoints: mask points transformed by the engine, clipped to a
// rectangle.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "python_helpers/engine_list_reader.h"
#include "python_helpers/int_tuple.h"
#include "mask/point_query.h"
#include "scrivant/engine_call.h"
#include "scrivant/scrivant.h"
#include "scrivant/tuple_fields.h"

namespace {

// Signed 32-bit arithmetic that wraps around on overflow rather than being
// undefined: the clipping rule's arithmetic is 32-bit throughout.
int Add32(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int Sub32(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The square (x, y, side) moved by the offset and cut at the rectangle's
// edges: horizontally first, then vertically on the side that left, one edge
// tested per axis. False when no side is left.
bool ClipSquare(const MaskPoint &point, int limitX, int limitY, int offsetX, int offsetY,
                int clipped[3]) {
  const int x = point.x, y = point.y, s = point.value;
  int X = Add32(x, offsetX), S = s;
  if (X < 0) {
    S = Add32(s, X);
    X = 0;
  } else if (Add32(Add32(x, s), offsetX) > limitX) {
    S = Sub32(Sub32(limitX, x), offsetX);
  }
  int Y = Add32(y, offsetY);
  if (Y < 0) {
    S = Add32(S, Y);
    Y = 0;
  } else if (Add32(Add32(y, S), offsetY) > limitY) {
    S = Sub32(Sub32(limitY, y), offsetY);
  }
  clipped[0] = X;
  clipped[1] = Y;
  clipped[2] = S;
  return S > 0;
}

}  // namespace

PyObject *Scrivant::TransformMaskPoints(PyObject *list, double scale, int limitX, int limitY,
                                        int offsetX, int offsetY) {
  if (m_pDrawEngine == nullptr) Py_RETURN_NONE;
  // What is not a list has no count to give the engine.
  const Py_ssize_t count = EngineListSize(list);
  if (count < 0) Py_RETURN_NONE;
  // An array even for no points: the engine is handed an address.
  std::unique_ptr<MaskPoint32[]> input(new MaskPoint32[count > 0 ? count : 1]());
  ReadListElements(list, count, [&](Py_ssize_t i, PyObject *element) {
    ReadTupleFields(element, "iii", &input[i].x, &input[i].y, &input[i].value);
  });
  std::vector<MaskPoint> points;
  const bool called = CallEngineUnlocked(m_pDrawEngine, [&](IDrawEngine &engine) {
    points = QueryMaskPoints([&](MaskPoint *records, DWORD *reported) {
      return engine.TransformMaskPoints(records, reported, input.get(), static_cast<int>(count),
                                        scale, limitX, limitY, offsetX, offsetY);
    });
  });
  if (!called) Py_RETURN_NONE;  // uninitialised while the points were read
  std::vector<std::array<int, 3>> squares;
  squares.reserve(points.size());
  for (const MaskPoint &point : points) {
    std::array<int, 3> square;
    if (ClipSquare(point, limitX, limitY, offsetX, offsetY, square.data())) {
      squares.push_back(square);
    }
  }
  PyRef result(PyList_New(static_cast<Py_ssize_t>(squares.size())));
  if (!result) return nullptr;
  Py_ssize_t i = 0;
  for (const std::array<int, 3> &square : squares) {
    PyObject *item =
        IntTriple(PyInt_FromLong(square[0]), PyInt_FromLong(square[1]), PyInt_FromLong(square[2]));
    // The list's unfilled items are null, which it can free.
    if (item == nullptr) return nullptr;
    PyList_SET_ITEM(result.get(), i++, item);
  }
  return result.release();
}
