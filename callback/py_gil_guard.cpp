// Taking and letting go the interpreter lock for a scope.
#include "callback/py_gil_guard.h"

#include "python_helpers/py_compat.h"

PyGILGuard::PyGILGuard() : m_state(PyGILState_Ensure()) {}

PyGILGuard::~PyGILGuard() { PyGILState_Release(m_state); }

PyAllowThreads::PyAllowThreads()
    : m_pSaved(PyCompat_ThisThreadHoldsTheLock() ? PyEval_SaveThread() : nullptr) {}

PyAllowThreads::~PyAllowThreads() {
  if (m_pSaved != nullptr) PyEval_RestoreThread(m_pSaved);
}
