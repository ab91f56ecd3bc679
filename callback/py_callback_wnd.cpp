// The callback's hidden window: created with the callable's holder, destroyed with it.
#include "callback/py_callback_wnd.h"

namespace {

constexpr const wchar_t *kDefaultClassName = L"Callback Window";
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
constexpr DWORD kWindowStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// The system adds WS_CAPTION to overlapped windows; the hidden window has none.
constexpr LONG kStyleMask = static_cast<LONG>(0xFF3FFFFFu);
constexpr int kWindowSize = 10;

// A failure, normally because an earlier object registered the class, is
// not an error: the window is created from the class either way.
void RegisterCallbackClass(const wchar_t *className) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = kClassStyle;
  windowClass.lpfnWndProc = &PyCallbackWnd::CallbackWndProc;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  windowClass.lpszClassName = className;
  RegisterClassExW(&windowClass);
}

}  // namespace

PyCallbackWnd::PyCallbackWnd(const wchar_t *className)
    : m_dwSignature(kAliveSignature), m_hWnd(nullptr) {
  const wchar_t *name = className != nullptr ? className : kDefaultClassName;
  RegisterCallbackClass(name);
  // Messages sent while the window is created find no user data yet and get
  // the default window procedure.
  m_hWnd = CreateWindowExW(0, name, name, kWindowStyle, 0, 0, kWindowSize, kWindowSize, nullptr,
                           nullptr, nullptr, nullptr);
  SetWindowLongW(m_hWnd, GWL_STYLE, GetWindowLongW(m_hWnd, GWL_STYLE) & kStyleMask);
  // Pointer-sized user data: the whole address of the object fits.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PyCallbackWnd::~PyCallbackWnd() {
  SetCallback(nullptr);
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_dwSignature = 0;
  DestroyWindow(m_hWnd);
}

LRESULT PyCallbackWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT PyCallbackWnd::CallbackWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *window = reinterpret_cast<PyCallbackWnd *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window != nullptr && window->m_dwSignature == kAliveSignature)
    return window->WindowProc(message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
