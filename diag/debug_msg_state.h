// Process-wide state of the diagnostics channel. DebugMsgInit writes it on
// the thread that constructs a Scrivant object, and the module's unload
// destroys it; prints on any thread read it without a lock, so what they read
// is atomic (see also msg_prefix.h).
#pragma once

#include <atomic>
#include <string>

#include "diag/etw_provider.h"

// Messages are produced only while this is on (registry value "DumpMsg").
extern std::atomic<bool> g_bDumpMsg;
// Messages go to the event-trace provider instead of the debugger output
// (registry value "DumpInETW", kept on only while advapi32.dll is loaded).
extern std::atomic<bool> g_bDumpInETW;
// Key below HKEY_LOCAL_MACHINE that holds the two switches.
extern std::wstring g_strRegRoot;
extern CEtwProvider g_etwProvider;
