// What the reg tool does with a parsed command line, through the registry
// API. Output goes to out, error messages to err; questions are answered on
// in. Returns the exit code: 0 on success, 1 on failure.
#pragma once

#include <iosfwd>

#include "platform/registry/reg_command_line.h"

namespace winplatform {

int RunRegCommand(const RegCommand &command, std::istream &in, std::ostream &out,
                  std::ostream &err);

}  // namespace winplatform
