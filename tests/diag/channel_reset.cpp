// Resetting the diagnostics channel's state between test cases.
#include "tests/diag/channel_reset.h"

#include "diag/debug_msg_state.h"
#include "diag/msg_prefix.h"
#include "tests/diag/library_call_log.h"

void ResetChannel() {
  FailLibraryLoads(false);
  HideEntryPoints({});
  g_bDumpMsg = false;
  g_bDumpInETW = false;
  g_szMsgPrefix = "";
  g_wszMsgPrefix = L"";
  g_etwProvider.Shutdown();
  ClearCallLog();
}
