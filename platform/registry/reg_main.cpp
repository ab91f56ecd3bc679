// reg: edits the registry file from the command line, after Windows'
// reg.exe ("reg /?" for the usage). Arguments are taken as UTF-8.
#include <iostream>
#include <string>
#include <vector>

#include "platform/registry/reg_command_line.h"
#include "platform/registry/reg_operations.h"
#include "platform/text/utf8.h"

int main(int argc, char **argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) {
    std::wstring argument;
    if (!winplatform::Utf8ToWide(argv[i], &argument)) {
      std::cerr << "ERROR: Argument " << i << " is not UTF-8 text.\n";
      return 1;
    }
    arguments.push_back(std::move(argument));
  }
  winplatform::RegCommand command;
  std::string error;
  if (!winplatform::ParseRegCommandLine(arguments, &command, &error)) {
    std::cerr << "ERROR: " << error << "\nType \"reg /?\" for usage.\n";
    return 1;
  }
  return winplatform::RunRegCommand(command, std::cin, std::cout, std::cerr);
}
