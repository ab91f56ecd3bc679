// Comparison of names without regard to case, as the registry and the window
// class table match them.
#pragma once

#include <string_view>

namespace winplatform {

// Compares code point by code point after upper-casing each one.
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);

}  // namespace winplatform
