// PyCallbackWnd: a PyCallback that owns a hidden top-level window.
#pragma once

#include "callback/py_callback.h"
#include "platform/windows/winuser.h"

class PyCallbackWnd : public PyCallback {
 public:
  // A null class name selects "Callback Window" (class name and title).
  explicit PyCallbackWnd(const wchar_t *className);
  ~PyCallbackWnd() override;

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CallbackWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  static constexpr DWORD kAliveSignature = 0x12345678;

 protected:
  DWORD m_dwSignature;
  HWND m_hWnd;
};
