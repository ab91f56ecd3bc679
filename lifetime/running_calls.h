// RunningCalls: how many calls from Python are running on one object, so
// that a delete through the binding never frees the object under a call.
//
// A call on an object can run Python code before it returns (an element's
// __int__ while it reads a tuple, a later argument's "this", the __del__ of a
// callable it lets go), and it can let the interpreter lock go for an engine
// call, so that another thread runs. Either may delete the object through a
// pointer object, or drop the last owner of one. A class whose calls can do
// that provides the public member
//
//   binding::RunningCalls m_runningCalls;
//
// and the member function `void OnDeleteDeferred()`, which stops at once
// what must not outlive the delete (the object's calls into Python); it may
// let the interpreter lock go. The object of a wrapper (Self<T>,
// arg_pointers.h) then counts as a running call from its conversion until the
// wrapper returns, and a delete (Delete<T>, function_table.h) while any runs
// only marks the object: it is deleted when the last call running on it
// ends. Meanwhile the object refuses new calls as a deleted one, while the
// calls already running go on, nested ones included.
//
// Calls start and end, and deletes happen, only on threads that hold the
// interpreter lock, so plain integers suffice.
//
// Scrivant counts. The histogram holder does not: its own calls run no
// Python code and keep the lock once their arguments are converted; a
// Scrivant call that lets the lock go while it draws a holder's record
// (DrawHistogramGraphByStructure) draws a copy of it, so a delete meanwhile
// frees nothing that call still reads; and a holder deletes itself in its
// last Release, on any thread, which no count could wait for. An object that other modules'
// calls use (the host's image buffer) counts them in its lifetime instead
// (lifetime.h), which every module's argument kinds can reach.
#pragma once

#include <type_traits>

namespace binding {

class RunningCalls {
 public:
  RunningCalls() = default;
  RunningCalls(const RunningCalls &) = delete;
  RunningCalls &operator=(const RunningCalls &) = delete;

  void Enter() { ++m_count; }
  // True when the call that ends was the last and a delete waits for it.
  bool Leave() { return --m_count == 0 && m_deletePending; }
  // True when no call runs, so that the object may be deleted now; otherwise
  // the delete waits for the last call.
  bool DeleteNowOrDefer() {
    if (m_count == 0) return true;
    m_deletePending = true;
    return false;
  }
  bool DeletePending() const { return m_deletePending; }

 private:
  int m_count = 0;
  bool m_deletePending = false;
};

// Whether T counts the calls running on it.
template <class T, class = void>
constexpr bool kCountsCalls = false;
template <class T>
constexpr bool kCountsCalls<T, std::void_t<decltype(&T::m_runningCalls)>> = true;

// The delete that waited for the last call: rare, so kept off the path of
// every call.
template <class T>
[[gnu::cold, gnu::noinline]] void DeleteAfterLastCall(T *object) {
  delete object;
}

// Ends one call on object (which counts its calls), deleting it when a
// delete waited for this call.
template <class T>
void LeaveCall(T *object) {
  if (object->m_runningCalls.Leave()) DeleteAfterLastCall(object);
}

// Deletes object, or, while calls run on it, has the last of them delete it.
template <class T>
void DeleteWhenIdle(T *object) {
  if constexpr (kCountsCalls<T>) {
    if (object != nullptr && !object->m_runningCalls.DeleteNowOrDefer()) {
      // OnDeleteDeferred may let the lock go (to wait for a notice in
      // flight), and the last running call may end meanwhile: it counts as a
      // call itself, so that whichever ends last deletes.
      object->m_runningCalls.Enter();
      object->OnDeleteDeferred();
      LeaveCall(object);
      return;
    }
  }
  delete object;
}

}  // namespace binding
