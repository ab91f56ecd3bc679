// The set of Scrivant objects that a mask notice may still reach.
#include "mask/notice_targets.h"

#include <unordered_set>

namespace notice_targets {

namespace {

// Never destroyed: notices may arrive while the process ends.
std::unordered_set<const void *> &Targets() {
  static auto *targets = new std::unordered_set<const void *>;
  return *targets;
}

}  // namespace

void Add(const Scrivant *object) { Targets().insert(object); }

void Remove(const Scrivant *object) { Targets().erase(object); }

Scrivant *Find(void *context) {
  return Targets().count(context) != 0 ? static_cast<Scrivant *>(context) : nullptr;
}

}  // namespace notice_targets
