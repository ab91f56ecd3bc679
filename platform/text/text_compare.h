// Comparison of names without regard to case, as the registry and the window
// class table match them.
#pragma once

#include <string>
#include <string_view>

namespace winplatform {

// Compares code point by code point after upper-casing each one.
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);

// The upper-cased text: two names are equal without regard to case exactly
// when their upper-cased forms are equal, so it can key a hash table.
std::wstring UpperCased(std::wstring_view text);

}  // namespace winplatform
