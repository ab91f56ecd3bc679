// CreateWindowExW, DestroyWindow and IsWindow: message-only windows in the
// process-wide window table. The creation and destruction messages go
// straight to the window procedure on the calling thread.
#include "platform/windows/window_class_table.h"
#include "platform/windows/window_table.h"

namespace {

using winplatform::WindowRecord;
using winplatform::WindowTable;

bool IsOverlapped(DWORD style) { return (style & (WS_CHILD | WS_POPUP)) == 0; }

// The last message a window receives; then its handle is gone.
void Discard(HWND hwnd) {
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  WindowTable::Instance().Remove(hwnd);
}

}  // namespace

extern "C" HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                                DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  auto windowClass = winplatform::FindWindowClass(lpClassName);
  if (!windowClass) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (hWndParent != nullptr && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((dwStyle & WS_CHILD) && hWndParent == nullptr) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  // The system gives every overlapped window a caption and clips its siblings.
  DWORD style = IsOverlapped(dwStyle) ? dwStyle | WS_CLIPSIBLINGS | WS_CAPTION : dwStyle;
  HWND hwnd = WindowTable::Instance().Add(
      WindowRecord{windowClass->atom, windowClass->procedure, style, dwExStyle});

  CREATESTRUCTW create{lpParam,
                       hInstance,
                       hMenu,
                       hWndParent,
                       nHeight,
                       nWidth,
                       Y,
                       X,
                       static_cast<LONG>(style),
                       lpWindowName,
                       lpClassName,
                       dwExStyle};
  LPARAM createParam = reinterpret_cast<LPARAM>(&create);
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, createParam) ||
      SendMessageW(hwnd, WM_CREATE, 0, createParam) == -1) {
    if (IsWindow(hwnd)) Discard(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed the window while it was being created.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

extern "C" BOOL DestroyWindow(HWND hWnd) {
  bool first = false;
  bool known = WindowTable::Instance().With(hWnd, [&](WindowRecord &window) {
    first = !window.destroying;
    window.destroying = true;
  });
  if (!known) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A DestroyWindow from within the window's own destruction messages.
  if (!first) return TRUE;
  SendMessageW(hWnd, WM_DESTROY, 0, 0);
  Discard(hWnd);
  return TRUE;
}

extern "C" BOOL IsWindow(HWND hWnd) {
  return WindowTable::Instance().With(hWnd, [](WindowRecord &) {}) ? TRUE : FALSE;
}
