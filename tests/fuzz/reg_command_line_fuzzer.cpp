// Fuzz target: the reg tool's command line, run as the tool runs it. The
// input holds a few commands: arguments separated by NUL bytes, commands by
// an empty argument (two NULs); an argument is taken as UTF-8, as the tool
// takes its arguments. Every input starts from the same small registry file.
// Whatever the arguments: the tool answers 0 or 1, prints something, and the
// file it leaves is never malformed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/registry/reg_command_line.h"
#include "platform/registry/reg_operations.h"
#include "platform/registry/registry_file.h"
#include "platform/text/utf8.h"

namespace {

constexpr size_t kMostCommands = 8;

const char kStartingFile[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n"
    "\"DumpMsg\"=dword:00000001\n"
    "\"Label\"=\"a b\"\n"
    "@=\"default\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6\\Sub]\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\\InprocServer32]\n"
    "@=\"lib/libdrawengine.so\"\n"
    "\n";

std::filesystem::path g_folder;
std::string g_file;

[[noreturn]] void Fail(const std::string &what) {
  std::fprintf(stderr, "reg_command_line_fuzzer: %s\n", what.c_str());
  std::abort();
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

void RunCommand(const std::vector<std::string> &argv) {
  std::vector<std::wstring> arguments;
  for (const std::string &argument : argv) {
    std::wstring wide;
    if (!winplatform::Utf8ToWide(argument, &wide)) return;  // the tool refuses it
    arguments.push_back(std::move(wide));
  }
  winplatform::RegCommand command;
  std::string error;
  if (!winplatform::ParseRegCommandLine(arguments, &command, &error)) {
    if (error.empty()) Fail("a refused command line without a message");
    return;
  }
  // Questions are answered yes and no in turn.
  std::istringstream answers("y\nn\ny\nn\n");
  std::ostringstream out, err;
  const int status = winplatform::RunRegCommand(command, answers, out, err);
  if (status != 0 && status != 1) Fail("exit status " + std::to_string(status));
  if (out.str().empty() && err.str().empty()) Fail("a command that says nothing");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "reg-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
  g_folder = pattern;
  g_file = (g_folder / "registry.reg").string();
  setenv("SCRIVANT_REGISTRY_FILE", g_file.c_str(), 1);
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::ofstream(g_file, std::ios::binary | std::ios::trunc) << kStartingFile;
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> argv;
  size_t commands = 0;
  for (size_t start = 0; start <= input.size() && commands < kMostCommands;) {
    const size_t end = std::min(input.find('\0', start), input.size());
    std::string argument(input.substr(start, end - start));
    start = end + 1;
    if (argument.empty() || end == input.size()) {
      if (!argument.empty()) argv.push_back(std::move(argument));
      if (!argv.empty()) RunCommand(argv), ++commands;
      argv.clear();
    } else {
      argv.push_back(std::move(argument));
    }
  }
  winplatform::RegistryTree tree;
  const winplatform::RegistryFileState state = winplatform::LoadRegistryFile(g_file, &tree);
  if (state != winplatform::RegistryFileState::Read)
    Fail("the tool left a file that does not read");
  return 0;
}
