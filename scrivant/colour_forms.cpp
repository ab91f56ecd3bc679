// Reading a Python colour tuple as an ARGB colour or as four bytes.
#include "scrivant/colour_forms.h"

#include <cstdint>

#include "scrivant/tuple_fields.h"

ARGB_COLOR ArgbColourOf(PyObject *tuple) {
  int alpha, red, green, blue;
  ReadTupleFieldsOrZeros(tuple, "iiii", &alpha, &red, &green, &blue);
  // Unsigned arithmetic wraps modulo 2^32, which is the packing's rule.
  auto component = [](int value) { return static_cast<std::uint32_t>(value); };
  return ((component(alpha) * 256u + component(red)) * 256u + component(green)) * 256u +
         component(blue);
}

FourByteColour FourByteColourOf(PyObject *tuple) {
  FourByteColour colour;
  if (tuple == nullptr || !PyTuple_Check(tuple)) return colour;
  const Py_ssize_t elements = PyTuple_GET_SIZE(tuple);
  for (Py_ssize_t i = 0; i < 4 && i < elements; ++i) {
    const long value = PyInt_AsLong(PyTuple_GET_ITEM(tuple, i));
    if (value == -1 && PyErr_Occurred()) {
      PyErr_Clear();  // the byte stays 0
      continue;
    }
    colour.bytes[i] = static_cast<BYTE>(static_cast<unsigned long>(value) & 0xFFu);
  }
  return colour;
}
