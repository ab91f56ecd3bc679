// Scope guards for the Python interpreter lock.
#pragma once

#include <Python.h>

// Takes the interpreter lock on any thread, giving a thread without a Python
// thread state a temporary one; gives it back at the end of the scope.
class PyGILGuard {
 public:
  PyGILGuard();
  ~PyGILGuard();
  PyGILGuard(const PyGILGuard &) = delete;
  PyGILGuard &operator=(const PyGILGuard &) = delete;

 private:
  PyGILState_STATE m_state;
};

// Lets the interpreter lock go for the scope, but only when the calling
// thread really holds it; takes it back at the end of the scope.
class PyAllowThreads {
 public:
  PyAllowThreads();
  ~PyAllowThreads();
  PyAllowThreads(const PyAllowThreads &) = delete;
  PyAllowThreads &operator=(const PyAllowThreads &) = delete;

 private:
  PyThreadState *m_pSaved;
};
