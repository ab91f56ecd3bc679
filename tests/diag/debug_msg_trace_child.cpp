// Traced by debug_msg_trace_test: with both switches on, names the channel
// twice, prints one narrow and one wide message, and exits, so that unloading
// the channel unregisters its provider.
#include "diag/debug_msg.h"

int main() {
  DebugMsgInit("Scrivant");
  DebugMsgInit("Scrivant");
  DebugMsg("narrow %d", 1);
  DebugMsgW(L"wide %ls", L"caf\u00e9 \U0001D11E");
  return 0;
}
