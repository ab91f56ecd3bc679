// The process-wide table of registered window classes.
#pragma once

#include <optional>
#include <string>

#include "platform/windows/winuser.h"

namespace winplatform {

struct WindowClass {
  ATOM atom;
  std::wstring name;
  WNDPROC procedure;
};

// The class named by lpClassName, which may also be an atom (MAKEINTATOM).
std::optional<WindowClass> FindWindowClass(LPCWSTR lpClassName);

}  // namespace winplatform
