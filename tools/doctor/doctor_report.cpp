// Printing the doctor's numbered steps and the advice for the one that fails.
#include "tools/doctor/doctor_report.h"

#include <cstdio>

namespace doctor {

void Report::Step(const std::string &title) { std::printf("\n%d. %s\n", ++steps_, title.c_str()); }

void Report::Note(const std::string &text) { std::printf("   %s\n", text.c_str()); }

void Report::Ok(const std::string &text) { std::printf("   ok: %s\n", text.c_str()); }

bool Report::Fail(const std::string &cause, const std::vector<std::string> &todo) {
  std::printf("   FAILED: %s\n", cause.c_str());
  if (!todo.empty()) std::printf("\nWhat to do:\n");
  for (const std::string &line : todo) std::printf("   %s\n", line.c_str());
  return false;
}

}  // namespace doctor
