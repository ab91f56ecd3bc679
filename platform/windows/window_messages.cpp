// SendMessageW and DefWindowProcW. A message is a direct call of the
// window's procedure on the calling thread; there is no message queue.
#include "platform/windows/window_table.h"

extern "C" LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = nullptr;
  if (!winplatform::WindowTable::Instance().With(
          hWnd, [&](winplatform::WindowRecord &window) { procedure = window.procedure; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return procedure != nullptr ? procedure(hWnd, Msg, wParam, lParam) : 0;
}

extern "C" LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM, LPARAM) {
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    default:
      return 0;
  }
}
