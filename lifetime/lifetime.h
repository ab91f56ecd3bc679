// Lifetime: what the pointer objects of one native object know of it. The
// object and each of our pointer objects made for it hold a reference to the
// one block, whichever of our modules made the pointer object, so that a
// pointer object outliving the object still tells that it is gone, and one
// for a newer object at the same address carries another block.
//
// A block may also count the calls from Python running on its object
// (`deleteObject` set): the argument kinds of every module enter and leave
// that count, and a delete while any runs is left to the last of them. That
// is how an object of one module stays alive for a call of another module
// that the object's own type knows nothing of.
//
// The layout is shared by all our modules: fields are only ever added at
// the end.
#pragma once

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace binding {

struct Lifetime {
  std::atomic<long> references;  // the object's while it lives, and each pointer object's
  std::atomic<bool> alive;
  // Counted calls: changed only with the interpreter lock held.
  int runningCalls;
  bool deletePending;
  void (*deleteObject)(void *object);  // null: calls are not counted here
  void *object;
};

// A new block for a live object, holding the object's reference; null when
// no memory is left. Blocks come from malloc, which every module shares, as
// any module may free one.
inline Lifetime *NewLifetime(void *object, void (*deleteObject)(void *object)) {
  void *block = std::malloc(sizeof(Lifetime));
  if (block == nullptr) return nullptr;
  return new (block) Lifetime{{1}, {true}, 0, false, deleteObject, object};
}
inline void HoldLifetime(Lifetime *lifetime) {
  lifetime->references.fetch_add(1, std::memory_order_relaxed);
}
// Drops one reference (null: none); the last frees the block.
inline void ReleaseLifetime(Lifetime *lifetime) {
  if (lifetime != nullptr && lifetime->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    lifetime->~Lifetime();
    std::free(lifetime);
  }
}

// Whether a call may start on the block's object: it is alive and no delete
// waits for its calls.
[[gnu::always_inline]] inline bool AcceptsCalls(const Lifetime *lifetime) {
  return lifetime->alive.load(std::memory_order_acquire) && !lifetime->deletePending;
}

// A counted call on the block's object begins and ends; the caller holds the
// interpreter lock. The end of the last call carries out a delete that
// waited for it.
inline void EnterCountedCall(Lifetime *lifetime) {
  HoldLifetime(lifetime);
  ++lifetime->runningCalls;
}
[[gnu::noinline]] inline void LeaveCountedCall(Lifetime *lifetime) {
  if (--lifetime->runningCalls == 0 && lifetime->deletePending) {
    lifetime->deletePending = false;
    lifetime->deleteObject(lifetime->object);
  }
  ReleaseLifetime(lifetime);
}

// Deletes the block's object now, or, while counted calls run on it, has
// the last of them delete it. The caller holds the interpreter lock.
inline void DeleteWhenNoCallRuns(Lifetime *lifetime) {
  if (lifetime->runningCalls > 0) {
    lifetime->deletePending = true;
    return;
  }
  lifetime->deleteObject(lifetime->object);
}

// The lifetime of one object, as a member of it, and the live objects of its
// type by address (objects may end on any thread, so the list has a lock).
// An object lists itself as the T * that pointer objects carry for it.
template <class T>
class TrackedLife {
 public:
  explicit TrackedLife(T *object, void (*deleteObject)(void *) = nullptr)
      : m_address(object), m_lifetime(NewLifetime(object, deleteObject)) {
    if (m_lifetime == nullptr) return;
    try {
      std::lock_guard<std::mutex> lock(Mutex());
      Table()[m_address] = m_lifetime;
    } catch (...) {
      // The object is not made: its block would otherwise be left behind.
      ReleaseLifetime(m_lifetime);
      throw;
    }
  }
  ~TrackedLife() {
    if (m_lifetime == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      auto it = Table().find(m_address);
      if (it != Table().end() && it->second == m_lifetime) Table().erase(it);
    }
    m_lifetime->alive.store(false, std::memory_order_release);
    ReleaseLifetime(m_lifetime);
  }
  TrackedLife(const TrackedLife &) = delete;
  TrackedLife &operator=(const TrackedLife &) = delete;

  Lifetime *get() const { return m_lifetime; }

  // Whether a T lives at address.
  [[gnu::cold, gnu::noinline]] static bool IsLive(const void *address) {
    std::lock_guard<std::mutex> lock(Mutex());
    return Table().count(address) != 0;
  }

 private:
  static std::mutex &Mutex() {
    static std::mutex *mutex = new std::mutex;  // objects may end after static destruction
    return *mutex;
  }
  static std::unordered_map<const void *, Lifetime *> &Table() {
    static auto *table = new std::unordered_map<const void *, Lifetime *>;
    return *table;
  }

  const void *m_address;
  Lifetime *m_lifetime;
};

}  // namespace binding

namespace binding {

// Whether T keeps a TrackedLife as its member m_lifetime.
template <class T, class = void>
constexpr bool kTracksLife = false;
template <class T>
constexpr bool kTracksLife<T, std::void_t<decltype(&T::m_lifetime)>> = true;

// The lifetime block of object, for a type that tracks its life; else null.
template <class T>
Lifetime *LifetimeOf(T *object) {
  if constexpr (kTracksLife<T>) {
    return object != nullptr ? object->m_lifetime.get() : nullptr;
  } else {
    return nullptr;
  }
}

}  // namespace binding
