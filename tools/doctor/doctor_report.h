// The doctor's report on standard output: numbered steps, each with what was
// found, and for the step that fails, what to do.
#pragma once

#include <string>
#include <vector>

namespace doctor {

class Report {
 public:
  void Step(const std::string &title);
  void Note(const std::string &text);
  void Ok(const std::string &text);
  // Says why the step failed and what to do, each line of todo indented
  // below; returns false, so that a check can end with `return report.Fail(...)`.
  bool Fail(const std::string &cause, const std::vector<std::string> &todo);

 private:
  int steps_ = 0;
};

}  // namespace doctor
