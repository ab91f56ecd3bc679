// The process-wide table of windows by handle.
#include "platform/windows/window_table.h"

namespace winplatform {

WindowTable &WindowTable::Instance() {
  static WindowTable *table = new WindowTable;
  return *table;
}

HWND WindowTable::Add(const WindowRecord &record) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Even values, like the system's handles.
  lastHandle_ += 2;
  HWND hwnd = reinterpret_cast<HWND>(lastHandle_);
  windows_.emplace(hwnd, record);
  return hwnd;
}

void WindowTable::Remove(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(hwnd);
}

bool WindowTable::HasWindowsOfClass(ATOM atom) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto &entry : windows_)
    if (entry.second.classAtom == atom) return true;
  return false;
}

}  // namespace winplatform
