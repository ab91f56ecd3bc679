// InterlockedIncrement and InterlockedDecrement: atomic, sequentially
// consistent, giving the new value, as on Windows (GCC atomic built-ins).
#pragma once

#include "platform/types/wintypes.h"

inline LONG InterlockedIncrement(LONG volatile *addend) {
  return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

inline LONG InterlockedDecrement(LONG volatile *addend) {
  return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
