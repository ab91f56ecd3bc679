// Get/SetWindowLongW and Get/SetWindowLongPtrW: the style, extended style,
// user data and window procedure of a window. The 32-bit forms truncate
// pointer-sized values, as they do on 64-bit Windows.
#include <iterator>

#include "platform/windows/window_table.h"

namespace {

using winplatform::WindowRecord;

struct WindowLong {
  int index;
  bool hasLongForm;  // reachable through Get/SetWindowLongW too
  LONG_PTR (*get)(const WindowRecord &);
  void (*set)(WindowRecord &, LONG_PTR);
};

const WindowLong kWindowLongs[] = {
    {GWL_STYLE, true, [](const WindowRecord &w) { return static_cast<LONG_PTR>(w.style); },
     [](WindowRecord &w, LONG_PTR v) { w.style = static_cast<DWORD>(v); }},
    {GWL_EXSTYLE, true, [](const WindowRecord &w) { return static_cast<LONG_PTR>(w.exStyle); },
     [](WindowRecord &w, LONG_PTR v) { w.exStyle = static_cast<DWORD>(v); }},
    {GWLP_USERDATA, true, [](const WindowRecord &w) { return w.userData; },
     [](WindowRecord &w, LONG_PTR v) { w.userData = v; }},
    {GWLP_WNDPROC, false,
     [](const WindowRecord &w) { return reinterpret_cast<LONG_PTR>(w.procedure); },
     [](WindowRecord &w, LONG_PTR v) { w.procedure = reinterpret_cast<WNDPROC>(v); }},
};

const WindowLong *FindWindowLong(int index, bool longForm) {
  for (const WindowLong &field : kWindowLongs)
    if (field.index == index && (field.hasLongForm || !longForm)) return &field;
  return nullptr;
}

// Reads the field and, when newValue is given, replaces it; returns the value
// it had, or 0 with the last error set.
LONG_PTR Exchange(HWND hwnd, int index, bool longForm, const LONG_PTR *newValue) {
  const WindowLong *field = FindWindowLong(index, longForm);
  LONG_PTR previous = 0;
  bool known = winplatform::WindowTable::Instance().With(hwnd, [&](WindowRecord &window) {
    if (field == nullptr) return;
    previous = field->get(window);
    if (newValue != nullptr) field->set(window, *newValue);
  });
  if (!known)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  else if (field == nullptr)
    SetLastError(ERROR_INVALID_INDEX);
  return previous;
}

}  // namespace

extern "C" LONG GetWindowLongW(HWND hWnd, int nIndex) {
  return static_cast<LONG>(Exchange(hWnd, nIndex, true, nullptr));
}

extern "C" LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  LONG_PTR value = dwNewLong;
  return static_cast<LONG>(Exchange(hWnd, nIndex, true, &value));
}

extern "C" LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  return Exchange(hWnd, nIndex, false, nullptr);
}

extern "C" LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return Exchange(hWnd, nIndex, false, &dwNewLong);
}
