#include "callback/py_gil_guard.h"

PyGILGuard::PyGILGuard() : m_state(PyGILState_Ensure()) {}

PyGILGuard::~PyGILGuard() { PyGILState_Release(m_state); }

namespace {

// True when the calling thread has a Python thread state and that state is
// the one holding the interpreter lock right now.
bool ThisThreadHoldsTheLock() {
  PyThreadState *mine = PyGILState_GetThisThreadState();
  return mine != nullptr && mine == _PyThreadState_Current;
}

}  // namespace

PyAllowThreads::PyAllowThreads()
    : m_pSaved(ThisThreadHoldsTheLock() ? PyEval_SaveThread() : nullptr) {}

PyAllowThreads::~PyAllowThreads() {
  if (m_pSaved != nullptr) PyEval_RestoreThread(m_pSaved);
}
