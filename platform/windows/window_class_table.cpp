// RegisterClassExW and UnregisterClassW over a process-wide table. Classes
// are matched by name without regard to case and are process-wide: the
// instance handle takes no part in the lookup. Atoms count up from 0xC000 and
// are never reused.
#include "platform/windows/window_class_table.h"

#include <mutex>
#include <vector>

#include "platform/text/text_compare.h"
#include "platform/windows/window_table.h"

namespace winplatform {
namespace {

constexpr ATOM kFirstAtom = 0xC000;

bool IsAtom(LPCWSTR name) { return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF; }

struct ClassTable {
  std::mutex mutex;
  std::vector<WindowClass> classes;
  unsigned nextAtom = kFirstAtom;

  // Caller holds the mutex.
  std::vector<WindowClass>::iterator Find(LPCWSTR name) {
    for (auto it = classes.begin(); it != classes.end(); ++it) {
      if (IsAtom(name) ? it->atom == reinterpret_cast<ULONG_PTR>(name)
                       : EqualsIgnoreCase(it->name, name))
        return it;
    }
    return classes.end();
  }
};

// Never destroyed, so that windows torn down at process exit still find it.
ClassTable &Classes() {
  static ClassTable *table = new ClassTable;
  return *table;
}

}  // namespace

std::optional<WindowClass> FindWindowClass(LPCWSTR lpClassName) {
  if (lpClassName == nullptr) return std::nullopt;
  ClassTable &table = Classes();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.Find(lpClassName);
  if (it == table.classes.end()) return std::nullopt;
  return *it;
}

}  // namespace winplatform

using winplatform::Classes;
using winplatform::ClassTable;

extern "C" ATOM RegisterClassExW(const WNDCLASSEXW *lpwcx) {
  if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXW) || lpwcx->lpfnWndProc == nullptr ||
      winplatform::IsAtom(lpwcx->lpszClassName) || lpwcx->lpszClassName[0] == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ClassTable &table = Classes();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (table.Find(lpwcx->lpszClassName) != table.classes.end()) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  if (table.nextAtom > 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  ATOM atom = static_cast<ATOM>(table.nextAtom++);
  table.classes.push_back({atom, lpwcx->lpszClassName, lpwcx->lpfnWndProc});
  return atom;
}

extern "C" BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  ClassTable &table = Classes();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = lpClassName != nullptr ? table.Find(lpClassName) : table.classes.end();
  if (it == table.classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (winplatform::WindowTable::Instance().HasWindowsOfClass(it->atom)) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  table.classes.erase(it);
  return TRUE;
}
