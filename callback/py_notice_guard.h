// PyNoticeGuard: the interpreter lock for a notice that arrives on a thread
// of its own (an engine's), refused once the interpreter has begun to exit.
//
// While the interpreter finalises, objects destroyed by the teardown let the
// lock go, and a notice that took it then would run Python in a half
// torn-down interpreter (modules' globals already None, sys.excepthook
// gone). From the moment the exit begins (the exit functions run, before any
// teardown) notices are dropped: none enters, and one that was on its way
// into the lock gives it back untouched.
#pragma once

#include <Python.h>

class PyNoticeGuard {
 public:
  // Takes the lock, as PyGILGuard does, unless the exit has begun.
  PyNoticeGuard();
  ~PyNoticeGuard();
  PyNoticeGuard(const PyNoticeGuard &) = delete;
  PyNoticeGuard &operator=(const PyNoticeGuard &) = delete;

  // Whether the lock was taken: false means drop the notice.
  explicit operator bool() const { return m_entered; }

  // Has the interpreter's exit close the way in before its teardown starts
  // (an exit function, registered once). The caller holds the lock; an
  // interpreter that is not told still refuses notices once its
  // finalisation has begun.
  static void WatchInterpreterExit();

 private:
  bool m_entered = false;
  PyGILState_STATE m_state{};
};
