// The diagnostics channel: printf-style narrow and wide prints, silent unless
// the registry switch "DumpMsg" is on; lines go to the debugger output or,
// with "DumpInETW" on, to the module's event-trace provider.
#pragma once

#include <cwchar>

// Names the channel and reads the switches again.
void DebugMsgInit(const char *name);
void DebugMsg(const char *format, ...) __attribute__((format(printf, 1, 2)));
void DebugMsgW(const wchar_t *format, ...);
