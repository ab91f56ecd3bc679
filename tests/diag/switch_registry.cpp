// A test's own registry file with or without the diagnostics switch key.
#include "tests/diag/switch_registry.h"

#include <cstdio>
#include <string>

namespace {

constexpr char kSwitchKey[] = "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n";

// The value is padded to eight hex digits, as a .reg file writes a DWORD: DumpMsg with 1 gives
// "DumpMsg"=dword:00000001.
std::string DwordLine(const char *name, DWORD value) {
  char line[64];
  std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", name, value);
  return line;
}

}  // namespace

SwitchRegistry::SwitchRegistry() { WriteWithoutKey(); }

void SwitchRegistry::WriteSwitches(std::optional<DWORD> dumpMsg, std::optional<DWORD> dumpInEtw) {
  std::string text = std::string(TemporaryRegistry::kHeader) + kSwitchKey;
  // Value lines belong to the key line above them, so they come after it; with both optionals
  // empty the key stands without values.
  if (dumpMsg) text += DwordLine("DumpMsg", *dumpMsg);
  if (dumpInEtw) text += DwordLine("DumpInETW", *dumpInEtw);
  m_registry.Write(text);
}

void SwitchRegistry::WriteWithoutKey() { m_registry.Write(TemporaryRegistry::kHeader); }
