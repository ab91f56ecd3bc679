#include "tests/diag/switch_registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";
constexpr char kSwitchKey[] = "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n";

std::string DwordLine(const char *name, DWORD value) {
  char line[64];
  std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", name, value);
  return line;
}

}  // namespace

SwitchRegistry::SwitchRegistry() {
  std::string pattern = (std::filesystem::temp_directory_path() / "diag-registry-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary registry file");
  close(fd);
  m_path = name.data();
  setenv("SCRIVANT_REGISTRY_FILE", m_path.c_str(), 1);
  WriteWithoutKey();
}

SwitchRegistry::~SwitchRegistry() {
  unsetenv("SCRIVANT_REGISTRY_FILE");
  std::remove(m_path.c_str());
}

void SwitchRegistry::WriteSwitches(std::optional<DWORD> dumpMsg, std::optional<DWORD> dumpInEtw) {
  std::string text = std::string(kHeader) + kSwitchKey;
  if (dumpMsg) text += DwordLine("DumpMsg", *dumpMsg);
  if (dumpInEtw) text += DwordLine("DumpInETW", *dumpInEtw);
  Write(text);
}

void SwitchRegistry::WriteWithoutKey() { Write(kHeader); }

void SwitchRegistry::Write(const std::string &text) {
  std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;
}
