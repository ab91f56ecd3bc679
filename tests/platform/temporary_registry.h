// A registry file of its own for one test: a fresh temporary folder that
// SCRIVANT_REGISTRY_FILE points into for the holder's lifetime.
#pragma once

#include <string>

class TemporaryRegistry {
 public:
  static constexpr const char *kHeader = "Windows Registry Editor Version 5.00\n\n";

  TemporaryRegistry();  // the file itself does not exist yet
  ~TemporaryRegistry();
  TemporaryRegistry(const TemporaryRegistry &) = delete;
  TemporaryRegistry &operator=(const TemporaryRegistry &) = delete;

  void Write(const std::string &text) const;
  std::string Read() const;
  const std::string &folder() const { return folder_; }
  const std::string &path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  std::string previous_;
  bool hadPrevious_;
};
