// A registry file of the test's own, named by SCRIVANT_REGISTRY_FILE while the
// object lives, that holds the diagnostics switch key or lacks it.
#pragma once

#include <optional>

#include "platform/types/wintypes.h"
#include "tests/fixtures/temporary_registry.h"

class SwitchRegistry {
 public:
  SwitchRegistry();  // starts without the key

  // The switch key with the values given; an empty optional leaves a value out.
  void WriteSwitches(std::optional<DWORD> dumpMsg, std::optional<DWORD> dumpInEtw);
  // A registry without the switch key.
  void WriteWithoutKey();

 private:
  TemporaryRegistry m_registry;
};
