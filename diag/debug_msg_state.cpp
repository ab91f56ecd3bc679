// The diagnostics channel's process-wide switches and its provider.
#include "diag/debug_msg_state.h"

std::atomic<bool> g_bDumpMsg{false};
std::atomic<bool> g_bDumpInETW{false};

// The key path is constructed before the provider and so destroyed after it:
// at unload the provider unregisters and frees its library first.
std::wstring g_strRegRoot = L"SoftWare\\Vandrel\\Tintara6";
CEtwProvider g_etwProvider;
