// The one way the Scrivant methods read a Python tuple they are handed
// themselves (colours, regions, points, levels):
//
//   int x = 0, y = 0;                       // preset every field to 0
//   ReadTupleFields(item, "ii", &x, &y);    // parse, clear the error
//
// (or ReadTupleFieldsOrZeros, which presets them itself).
//
// The tuple is parsed with PyArg_ParseTuple and the format. Whatever does not
// read (not a tuple, a wrong length, an element of the wrong type or out of
// range) is not an error of the call: the fields the parse stored keep their
// values, the others keep their preset, and no Python exception is left
// pending; null reads nothing. Returns whether the whole tuple read. The
// caller holds the interpreter lock (the parse may run Python code, e.g. an
// element's __int__).
//
// The common case, a tuple of int objects read with "i" (int) and "b"
// (unsigned char) codes, is read directly, with the parse's result: every
// other tuple, and one whose values the parse would refuse, goes to the parse.
#pragma once

#include "python_helpers/py_compat.h"

#include <climits>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace tuple_fields_detail {

// Whether `item` is an int object that format code `code` reads into a
// Field without a refusal; *value is then its value.
template <class Field>
bool IntFits(char code, PyObject *item, long *value) {
  if (!PyCompat_ReadExactInt(item, value)) return false;
  if constexpr (std::is_same_v<Field, int>) {
    return code == 'i' && *value >= INT_MIN && *value <= INT_MAX;
  } else if constexpr (std::is_same_v<Field, unsigned char>) {
    return code == 'b' && *value >= 0 && *value <= UCHAR_MAX;
  } else {
    return false;
  }
}

template <class... Fields, std::size_t... I>
bool ReadIntTuple(PyObject *tuple, const char *format, std::index_sequence<I...>,
                  Fields *...fields) {
  constexpr std::size_t kCount = sizeof...(Fields);
  if (!PyTuple_CheckExact(tuple) || PyTuple_GET_SIZE(tuple) != static_cast<Py_ssize_t>(kCount)) {
    return false;
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    if (format[i] == '\0') return false;
  }
  if (format[kCount] != '\0') return false;
  long values[kCount];
  if (!(IntFits<Fields>(format[I], PyTuple_GET_ITEM(tuple, I), &values[I]) && ...)) return false;
  ((*fields = static_cast<Fields>(values[I])), ...);
  return true;
}

template <class... Fields>
bool ParseTuple(PyObject *tuple, const char *format, Fields *...fields) {
  if (PyArg_ParseTuple(tuple, format, fields...)) return true;
  PyErr_Clear();
  return false;
}

}  // namespace tuple_fields_detail

template <class... Fields>
bool ReadTupleFields(PyObject *tuple, const char *format, Fields *...fields) {
  if (tuple == nullptr) return false;
  if (tuple_fields_detail::ReadIntTuple(tuple, format, std::index_sequence_for<Fields...>(),
                                        fields...)) {
    return true;
  }
  return tuple_fields_detail::ParseTuple(tuple, format, fields...);
}

// As ReadTupleFields, with the fields preset to 0 here, and only when the
// tuple is not read directly: the common case stores each field once.
template <class... Fields>
bool ReadTupleFieldsOrZeros(PyObject *tuple, const char *format, Fields *...fields) {
  if (tuple != nullptr &&
      tuple_fields_detail::ReadIntTuple(tuple, format, std::index_sequence_for<Fields...>(),
                                        fields...)) {
    return true;
  }
  ((*fields = Fields()), ...);
  return tuple != nullptr && tuple_fields_detail::ParseTuple(tuple, format, fields...);
}
