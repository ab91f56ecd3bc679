// UTF-8 form of wide text. wchar_t is 32 bits here, one code point per unit.
#pragma once

#include <string>

// Values that are not Unicode scalar values (surrogates, above U+10FFFF)
// become U+FFFD. A null text is empty.
std::string WideToUtf8(const wchar_t *text);
