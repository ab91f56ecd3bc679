// The process-wide table of windows. Handles count up and are never reused,
// so a stale handle stays detectably invalid.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/windows/winuser.h"

namespace winplatform {

struct WindowRecord {
  ATOM classAtom;
  WNDPROC procedure;
  DWORD style;
  DWORD exStyle;
  LONG_PTR userData = 0;
  bool destroying = false;  // DestroyWindow has begun sending its messages
};

class WindowTable {
 public:
  // Never destroyed, so that windows torn down at process exit still find it.
  static WindowTable &Instance();

  HWND Add(const WindowRecord &record);
  void Remove(HWND hwnd);
  bool HasWindowsOfClass(ATOM atom);

  // Runs visit(record) under the table's lock; false when hwnd is no window.
  // visit must not call out (no window procedures).
  template <typename Visit>
  bool With(HWND hwnd, Visit &&visit) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    visit(it->second);
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, WindowRecord> windows_;
  std::uintptr_t lastHandle_ = 0x10000;
};

}  // namespace winplatform
