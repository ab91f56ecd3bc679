// PyRef: owns one reference to a Python object and drops it at the end of its
// life. Construct it from a new reference; Borrow() adds a reference first.
#pragma once

#include <Python.h>

class PyRef {
 public:
  PyRef() = default;
  explicit PyRef(PyObject *newReference) : m_object(newReference) {}
  static PyRef Borrow(PyObject *borrowed) {
    Py_XINCREF(borrowed);
    return PyRef(borrowed);
  }
  ~PyRef() { Py_XDECREF(m_object); }
  PyRef(PyRef &&other) noexcept : m_object(other.release()) {}
  PyRef &operator=(PyRef &&other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  PyRef(const PyRef &) = delete;
  PyRef &operator=(const PyRef &) = delete;

  PyObject *get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  // Hands the reference to the caller.
  PyObject *release() {
    PyObject *object = m_object;
    m_object = nullptr;
    return object;
  }
  void reset(PyObject *newReference = nullptr) {
    PyObject *old = m_object;
    m_object = newReference;
    Py_XDECREF(old);
  }

 private:
  PyObject *m_object = nullptr;
};
