/*
 * Points an environment variable at a path in a fresh temporary folder on construction, then
 * restores the variable and deletes the folder on destruction; the environment is shared by the
 * whole process, so nested holders must end in reverse order.
 */
#include "tests/platform/temporary_registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
const char kVariable[] = "SCRIVANT_REGISTRY_FILE";
}

TemporaryRegistry::TemporaryRegistry() {
  std::string pattern = (std::filesystem::temp_directory_path() / "platform-registry-XXXXXX");
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  path_ = folder_ + "/registry.reg";
  const char *previous = std::getenv(kVariable);
  hadPrevious_ = previous != nullptr;
  // Copied now, because the setenv below may invalidate the pointer from getenv.
  if (hadPrevious_) previous_ = previous;
  setenv(kVariable, path_.c_str(), 1);
}

TemporaryRegistry::~TemporaryRegistry() {
  if (hadPrevious_)
    setenv(kVariable, previous_.c_str(), 1);
  else
    unsetenv(kVariable);
  // The error_code overload keeps filesystem errors from being thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TemporaryRegistry::Write(const std::string &text) const {
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
}

std::string TemporaryRegistry::Read() const {
  std::ifstream file(path_, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
