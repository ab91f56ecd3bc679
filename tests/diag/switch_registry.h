// A registry file of the test's own, named by SCRIVANT_REGISTRY_FILE while the
// object lives, that holds the diagnostics switch key or lacks it.
#pragma once

#include <optional>
#include <string>

#include "platform/types/wintypes.h"

class SwitchRegistry {
 public:
  SwitchRegistry();
  ~SwitchRegistry();
  SwitchRegistry(const SwitchRegistry &) = delete;
  SwitchRegistry &operator=(const SwitchRegistry &) = delete;

  // The switch key with the values given; an empty optional leaves a value out.
  void WriteSwitches(std::optional<DWORD> dumpMsg, std::optional<DWORD> dumpInEtw);
  // A registry without the switch key.
  void WriteWithoutKey();

 private:
  void Write(const std::string &text);

  std::string m_path;
};
