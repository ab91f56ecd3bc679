// _MaskFloor: the floors of the mask point query, against which a
// UpdateSelectionMask call from Python is measured:
//   mask_pass(bytes, limit)   one plain pass over a str's bytes, counting
//                             those above limit (built as the engine's
//                             boundary scan is);
//   point_list(count, width)  a list of count (x, y, 255) tuples, x and y
//                             running over rows of width, built directly:
//                             the list at its size, each tuple filled in
//                             place, 255 the interpreter's shared small int,
//                             the tuples not tracked by the cyclic collector.
#include <Python.h>

#include <cstddef>

namespace {

__attribute__((noinline)) std::size_t CountAbove(const unsigned char *bytes, std::size_t size,
                                                 unsigned char limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += bytes[i] > limit;
  return count;
}

PyObject *MaskPass(PyObject *, PyObject *args) {
  const char *bytes = nullptr;
  Py_ssize_t size = 0;
  int limit = 0;
  if (!PyArg_ParseTuple(args, "s#i", &bytes, &size, &limit)) return nullptr;
  std::size_t count;
  Py_BEGIN_ALLOW_THREADS;
  count = CountAbove(reinterpret_cast<const unsigned char *>(bytes), static_cast<std::size_t>(size),
                     static_cast<unsigned char>(limit));
  Py_END_ALLOW_THREADS;
  return PyInt_FromSsize_t(static_cast<Py_ssize_t>(count));
}

PyObject *PointList(PyObject *, PyObject *args) {
  Py_ssize_t count = 0, width = 1;
  if (!PyArg_ParseTuple(args, "nn", &count, &width)) return nullptr;
  if (count < 0 || width < 1) {
    PyErr_SetString(PyExc_ValueError, "point_list(count >= 0, width >= 1)");
    return nullptr;
  }
  PyObject *list = PyList_New(count);
  for (Py_ssize_t i = 0; list != nullptr && i < count; ++i) {
    PyObject *x = PyInt_FromSsize_t(i % width);
    PyObject *y = x != nullptr ? PyInt_FromSsize_t(i / width) : nullptr;
    PyObject *item = y != nullptr ? PyTuple_New(3) : nullptr;
    if (item == nullptr) {
      Py_XDECREF(x);
      Py_XDECREF(y);
      Py_CLEAR(list);
      break;
    }
    PyTuple_SET_ITEM(item, 0, x);
    PyTuple_SET_ITEM(item, 1, y);
    PyTuple_SET_ITEM(item, 2, PyInt_FromLong(255));  // shared: cannot fail
    // Untracked by the cyclic collector, as the module's tuples of ints are.
    PyObject_GC_UnTrack(item);
    PyList_SET_ITEM(list, i, item);
  }
  return list;
}

PyMethodDef g_methods[] = {
    {"mask_pass", MaskPass, METH_VARARGS, nullptr},
    {"point_list", PointList, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyMODINIT_FUNC init_MaskFloor() {
  Py_InitModule4("_MaskFloor", g_methods, nullptr, nullptr, PYTHON_API_VERSION);
}
