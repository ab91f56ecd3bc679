// Starting libgdiplus once per process, from whichever thread needs it first.
#include <mutex>

#include "platform/gdiplus/gdiplus.h"

namespace Gdiplus {

// libgdiplus's own start-up is not safe to enter from two threads at once,
// and it is never shut down: images may live until the process ends.
Status EnsureStarted() {
  static std::once_flag once;
  static Status status = GdiplusNotInitialized;
  std::call_once(once, [] {
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    status = flat::GdiplusStartup(&token, &input, nullptr);
  });
  return status;
}

}  // namespace Gdiplus
