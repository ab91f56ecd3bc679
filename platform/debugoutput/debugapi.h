// Debugger output stand-in: each string goes to standard error in a single
// write(2), so lines printed by several threads never interleave. Wide text is
// written as UTF-8.
#pragma once

#include "platform/types/wintypes.h"

extern "C" {
void OutputDebugStringA(LPCSTR lpOutputString);
void OutputDebugStringW(LPCWSTR lpOutputString);
}
