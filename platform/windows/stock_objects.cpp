// GetStockObject: only the null brush, which nothing here ever paints with.
// Its handle is the address of a private object, fixed for the process.
#include "platform/windows/winuser.h"

namespace {
struct StockObject {
  int kind;
};
const StockObject kNullBrush{NULL_BRUSH};
}  // namespace

extern "C" HGDIOBJ GetStockObject(int i) {
  if (i == NULL_BRUSH) return const_cast<StockObject *>(&kNullBrush);
  return nullptr;
}
