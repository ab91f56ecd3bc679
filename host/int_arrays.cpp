// The list of live int arrays made by Host.IntArray.
#include "host/int_arrays.h"

#include <new>
#include <unordered_map>

namespace int_arrays {

namespace {

// Arrays are made and freed only by calls from Python, under the
// interpreter lock, so the list needs no lock of its own. Never destroyed:
// pointer objects may be collected while the process ends.
std::unordered_map<int *, binding::Lifetime *> &Live() {
  static auto *live = new std::unordered_map<int *, binding::Lifetime *>;
  return *live;
}

}  // namespace

int *New(std::size_t count, binding::Lifetime **lifetime) {
  int *values = new (std::nothrow) int[count == 0 ? 1 : count];
  if (values == nullptr) return nullptr;
  binding::Lifetime *life = binding::NewLifetime(values, nullptr);
  try {
    if (life != nullptr && Live().emplace(values, life).second) {
      binding::HoldLifetime(life);
      *lifetime = life;
      return values;
    }
  } catch (const std::bad_alloc &) {
  }
  binding::ReleaseLifetime(life);
  delete[] values;
  return nullptr;
}

void Delete(int *values) {
  auto it = Live().find(values);
  if (it == Live().end()) return;
  binding::Lifetime *life = it->second;
  Live().erase(it);
  life->alive.store(false, std::memory_order_release);
  binding::ReleaseLifetime(life);
  delete[] values;
}

}  // namespace int_arrays
