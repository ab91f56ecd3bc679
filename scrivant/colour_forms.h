// The two forms in which a Python colour tuple becomes an engine argument.
//
//   ARGB_COLOR ArgbColourOf(tuple)
//     (alpha, red, green, blue) read as four ints preset to 0 and packed as
//     ((alpha * 256 + red) * 256 + green) * 256 + blue, modulo 2^32: the
//     components are added, not masked, so one outside 0..255 carries into
//     (or borrows from) the byte above. A tuple that does not read as four
//     ints keeps what the parse stored and 0 for the rest (null gives 0).
//     Passed by value.
//
//   FourByteColour FourByteColourOf(tuple)
//     Four bytes, all 0 first; byte i (lowest address first) takes the low 8
//     bits of element i's integer value (PyInt_AsLong: 256 gives 0, 300 gives
//     44, -1 gives 255). The tuple's length and types are not checked first:
//     an element that is missing, or that does not convert to an integer,
//     leaves its byte 0, and what is not a tuple gives four zero bytes. Passed by address (data()),
//     alive while the FourByteColour lives.
//
// Neither leaves a Python exception pending. The caller holds the
// interpreter lock.
#pragma once

#include "python_helpers/py_compat.h"

#include <array>

#include "contracts/draw_engine.h"

ARGB_COLOR ArgbColourOf(PyObject *tuple);

struct FourByteColour {
  std::array<BYTE, 4> bytes{};
  const BYTE *data() const { return bytes.data(); }
};

FourByteColour FourByteColourOf(PyObject *tuple);
