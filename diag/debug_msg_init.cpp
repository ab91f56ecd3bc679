// DebugMsgInit: names the channel and reads its two registry switches again.
#include <memory>

#include "diag/debug_msg.h"
#include "diag/debug_msg_state.h"
#include "diag/msg_prefix.h"
#include "platform/registry/winreg.h"

namespace {

// {9AD3F8FA-B0D3-45A2-8E95-5D1899E0AD05}
constexpr GUID kProviderId = {
    0x9AD3F8FA, 0xB0D3, 0x45A2, {0x8E, 0x95, 0x5D, 0x18, 0x99, 0xE0, 0xAD, 0x05}};

struct RegKeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using RegKey = std::unique_ptr<HKEY__, RegKeyCloser>;

struct Switches {
  bool dumpMsg;
  bool dumpInEtw;
};

// A value read as a 32-bit number whatever its stored type; absent is 0.
DWORD QueryDword(HKEY key, LPCWSTR name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = REG_NONE;
  RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
  return value;
}

// When the key does not open, *switches keeps the values it has.
void ReadSwitches(Switches *switches) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, g_strRegRoot.c_str(), 0, KEY_QUERY_VALUE, &opened) !=
      ERROR_SUCCESS)
    return;
  RegKey key(opened);
  const DWORD dumpMsg = QueryDword(key.get(), L"DumpMsg");
  const DWORD dumpInEtw = QueryDword(key.get(), L"DumpInETW");
  key.reset();
  *switches = {dumpMsg != 0, dumpInEtw != 0};
}

}  // namespace

// The new switch values are worked out first and published last, so a print
// on another thread sees either the old setting or the finished new one.
void DebugMsgInit(const char *name) {
  Switches next = {g_bDumpMsg.load(std::memory_order_relaxed),
                   g_bDumpInETW.load(std::memory_order_relaxed)};
  ReadSwitches(&next);
  if (next.dumpMsg || next.dumpInEtw) {
    if (name) SetMsgPrefix(name);
    // The provider route stays on while advapi32.dll is loaded, registered
    // or not; without the library messages fall back to the debugger output.
    if (next.dumpInEtw) {
      g_etwProvider.Register(kProviderId);
      next.dumpInEtw = g_etwProvider.IsLoaded();
    }
  }
  g_bDumpInETW.store(next.dumpInEtw, std::memory_order_relaxed);
  g_bDumpMsg.store(next.dumpMsg, std::memory_order_relaxed);
}
