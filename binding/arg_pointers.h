// Wrapped-pointer kinds: T * from a pointer object of T's record (or one
// convertible to it), from an object carrying one under "this", or null from
// None. Wrapped<T> names the record.
//
// Each of them remembers the pointer object it matched, alive for the call
// (the argument tuple holds one given as it is; the kind holds a reference to
// one found through "this"), and gives it to the hooks that the wrapper calls
// (wrapper.h):
//   Source()      the matched pointer object; null for None
//   BeforeCall()  refuses the argument when the matched pointer object's
//                 address changed after it was read, i.e. a delete_ ran
//                 while later arguments were converted (their "this" may
//                 run Python code, or let another thread run), or when the
//                 object it names is gone meanwhile; it only looks again at
//                 what Load found (Rechecking names the class that declares
//                 it), so the wrapper leaves it out for the last argument
//                 converted, after whose Load nothing runs (wrapper.h)
//
// A pointer object is refused when the object it names is known to be gone:
// by the lifetime that a pointer object of our modules carries (lifetime.h),
// else, for a type whose objects track their life, by the live objects of the
// type. A pointer whose owner cannot be known is taken as it is. While the
// kind holds an object whose lifetime counts calls, the call counts as one
// running on it, so that its delete waits for the call.
// A kind of its own builds on Ptr (or Self) and adds an AfterCall hook to act
// on the pointer object once the native call has returned, e.g. the object
// of a Release that destroyed its holder (binding/scrivant_module.cpp):
//
//   struct ReleasedHolder : Self<CHistogramDist> {
//     void AfterCall(LONG remaining) {
//       if (remaining == 0 && Source() != nullptr) {
//         Source()->own = 0;        // nothing left to delete
//         Source()->ptr = nullptr;  // nor to reach
//       }
//     }
//   };
//   BINDING_FUNCTION("CHistogramDist_Release",
//                    Call<&CHistogramDist::Release, ReleasedHolder>),
//
// AfterCall(result) receives the native result (AfterCall() for a void
// function) and runs only when the call ran; the hook of a kind overriding
// BeforeCall calls the base's first.
#pragma once

#include <tuple>

#include "binding/arg_kind.h"
#include "binding/pointer_conversion.h"
#include "binding/record_of.h"
#include "python_helpers/py_ref.h"
#include "lifetime/lifetime.h"
#include "lifetime/running_calls.h"

namespace binding {

// kHeldByCount: the kind (Self) keeps its object alive by the object's own
// count of running calls once Load has taken it, so that the lifetime need
// not be looked at again.
template <class T, bool kDisown = false, bool kHeldByCount = false>
struct Ptr {
  static constexpr const char *kTypeName = Wrapped<T>::kType.str;
  static constexpr int kArgs = 1;
  using Rechecking = Ptr;  // its BeforeCall changes nothing
  // Provided, so that the wrapper's tuple of kinds sets only the members
  // below that have initialisers, and m_counted where the destructor reads
  // it; the others are set by Load before anything reads them.
  Ptr() {
    if constexpr (!kCountsCalls<T>) m_counted = nullptr;
  }
  Ptr(const Ptr &) = delete;
  Ptr &operator=(const Ptr &) = delete;
  [[gnu::always_inline]] ~Ptr() {
    if constexpr (!kCountsCalls<T>) {
      if (m_counted != nullptr) LeaveCountedCall(m_counted);
    }
  }
  static bool Check(PyObject *object) {
    PyRef holder;
    return MatchPointer(object, RecordOf<T>(), &holder, false,
                        [](PointerObject *, void *, Lifetime *) { return true; });
  }
  [[gnu::always_inline]] Outcome Load(PyObject *object) {
    // The argument tuple holds a pointer object given as it is; m_holder
    // holds one found otherwise (later arguments may run Python code that
    // drops a proxy's "this").
    return MatchPointer(object, RecordOf<T>(), &m_holder, Outcome::kRefused,
                        [this](PointerObject *source, void *address, Lifetime *lifetime)
                            [[gnu::always_inline]] { return Take(source, address, lifetime); });
  }
  [[gnu::always_inline]] Outcome BeforeCall() {
    return StillMatches() ? Outcome::kAccepted : Outcome::kRefused;
  }
  // Whether the matched pointer object still names the object it named,
  // and that object is still there (which a counted call makes sure of).
  [[gnu::always_inline]] bool StillMatches() const {
    if (m_source == nullptr) return true;
    if (m_source->ptr != m_sourceAddress) return false;
    if constexpr (kHeldByCount) {
      return true;
    } else if constexpr (kCountsCalls<T>) {
      return Alive(m_lifetime, m_sourceAddress);  // its lifetime counts no calls
    } else {
      return m_counted != nullptr || Alive(m_lifetime, m_sourceAddress);
    }
  }
  std::tuple<T *> Params() const { return {m_pointer}; }

  PointerObject *Source() const { return m_source; }

 protected:
  T *m_pointer = nullptr;

 private:
  // Whether the object at address, whose carried lifetime is given (null when
  // none is known), is still there; a null address names none.
  [[gnu::always_inline]] static bool Alive(const Lifetime *lifetime, void *address) {
    if (address == nullptr) return true;
    if (lifetime != nullptr) return lifetime->alive.load(std::memory_order_acquire);
    if constexpr (kTracksLife<T>) {
      return TrackedLife<T>::IsLive(address);
    } else {
      return true;
    }
  }

  // Takes the object that source names at address (null for None), given
  // the lifetime source carries, unless the object is known to be gone or
  // its delete waits for the calls running on it.
  [[gnu::always_inline]] Outcome Take(PointerObject *source, void *address, Lifetime *lifetime) {
    if (source != nullptr && address != nullptr && !Admit(address, lifetime)) [[unlikely]] {
      m_dead = true;
      m_source = nullptr;  // a refused argument has none (Deleted takes it as None)
      return Outcome::kRefused;
    }
    // Read before the stores below, which the compiler may not move it over.
    m_sourceAddress = source != nullptr ? source->ptr : nullptr;
    if (kDisown && source != nullptr) source->own = 0;
    m_source = source;
    if constexpr (!kHeldByCount) m_lifetime = lifetime;
    m_pointer = address != nullptr ? Wrapped<T>::FromAddress(address) : nullptr;
    return Outcome::kAccepted;
  }

  // An object that counts its calls itself (running_calls.h) has a lifetime
  // that counts none, so that no delete ever waits on the lifetime.
  [[gnu::always_inline]] bool Admit(void *address, Lifetime *lifetime) {
    if (lifetime == nullptr) return Alive(nullptr, address);
    if constexpr (kCountsCalls<T>) {
      return lifetime->alive.load(std::memory_order_acquire);
    } else {
      if (!AcceptsCalls(lifetime)) return false;
      if (lifetime->deleteObject != nullptr) {
        EnterCountedCall(lifetime);
        m_counted = lifetime;
      }
      return true;
    }
  }

 protected:
  // Whether the matched pointer object, which a kind that took a non-null
  // pointer has, still holds the address it matched with.
  [[gnu::always_inline]] bool AddressUnchanged() const {
    return m_source->ptr == m_sourceAddress;
  }

  // Set when the matched pointer object names an object that is gone; read
  // by a kind that clears it before its Load (Deleted).
  bool m_dead;

 private:
  // Set by Load:
  PointerObject *m_source;          // the matched pointer object; null for None
  Lifetime *m_lifetime;             // that it carries; null when none is known (unset
                                    // when kHeldByCount)
  void *m_sourceAddress;            // the source's address when it matched
  // Read by the destructor:
  Lifetime *m_counted;              // the lifetime whose count this call entered; only
                                    // for a type that does not count its calls
  PyRef m_holder;                   // holds the source when it is not the argument itself
};

// The object a method is called on: as Ptr, but a null object (None, or a
// pointer object whose object was deleted) is refused rather than called.
// For a class that counts its calls (running_calls.h) the call runs on the
// object from here until the wrapper returns, and an object whose delete
// waits for its running calls is refused as a deleted one.
template <class T>
struct Self : Ptr<T, false, kCountsCalls<T>> {
  using Base = Ptr<T, false, kCountsCalls<T>>;
  static constexpr bool kIsObject = true;  // not a parameter of the method's prototype
  using Rechecking = Self;                 // its BeforeCall changes nothing
  Self() {}
  Self(const Self &) = delete;
  Self &operator=(const Self &) = delete;
  [[gnu::always_inline]] ~Self() {
    if constexpr (kCountsCalls<T>) {
      if (this->m_pointer != nullptr) LeaveCall(this->m_pointer);
    }
  }
  [[gnu::always_inline]] Outcome Load(PyObject *object) {
    const Outcome outcome = Base::Load(object);
    if (outcome != Outcome::kAccepted) [[unlikely]] return outcome;
    if (this->m_pointer == nullptr) [[unlikely]] return Outcome::kRefused;
    if constexpr (kCountsCalls<T>) {
      if (this->m_pointer->m_runningCalls.DeletePending()) [[unlikely]] {
        this->m_pointer = nullptr;
        return Outcome::kRefused;
      }
      this->m_pointer->m_runningCalls.Enter();
    }
    return Outcome::kAccepted;
  }
  // An object that counts its calls stays alive for this one: only a delete
  // through the matched pointer object itself refuses it now. The object was
  // not null, so it came from a pointer object.
  [[gnu::always_inline]] Outcome BeforeCall() {
    if constexpr (kCountsCalls<T>) {
      return this->AddressUnchanged() ? Outcome::kAccepted : Outcome::kRefused;
    } else {
      return Base::BeforeCall();
    }
  }
};

// The object a delete_ function takes over: the matching pointer object's own
// flag is cleared, and just before the delete its address, so that a later use
// of it is refused and a second delete deletes nothing. None gives null, and
// deleting null deletes nothing; while calls run on the object, its delete
// waits for the last of them (running_calls.h). Its BeforeCall must be the
// last that can refuse (a delete_ function takes no other argument): a refusal
// after it would leave the object undeleted and unreachable.
template <class T>
struct Deleted : Ptr<T, true> {
  Deleted() {}
  // A pointer object whose object is gone deletes nothing.
  Outcome Load(PyObject *object) {
    this->m_dead = false;
    const Outcome outcome = Ptr<T, true>::Load(object);
    if (outcome != Outcome::kRefused || !this->m_dead) return outcome;
    this->m_pointer = nullptr;
    return Outcome::kAccepted;
  }
  Outcome BeforeCall() {
    const Outcome outcome = Ptr<T, true>::BeforeCall();
    if (outcome == Outcome::kAccepted && this->Source() != nullptr) this->Source()->ptr = nullptr;
    return outcome;
  }
};

// A pointer handed over to the method, which keeps it: the matching pointer
// object's own flag is cleared.
template <class T>
using Disowned = Ptr<T, true>;

}  // namespace binding
