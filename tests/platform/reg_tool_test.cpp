// The reg tool end to end: add, query, delete against a temporary registry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/fixtures/temporary_registry.h"

namespace {

struct ToolRun {
  int exitCode;
  std::string output;  // standard output and standard error
};

ToolRun Reg(const std::string &arguments) {
  std::string command = std::string("'") + REG_TOOL + "' " + arguments + " 2>&1 </dev/null";
  ToolRun run{-1, ""};
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const char kDone[] = "The operation completed successfully.\n";
const char kNotFound[] =
    "ERROR: The system was unable to find the specified registry key or value.\n";

TEST(RegTool, AddQueryDelete) {
  TemporaryRegistry registry;
  const std::string key = "'HKLM\\SoftWare\\Vandrel\\Tintara6'";
  EXPECT_EQ(Reg("add " + key + " /v DumpMsg /t REG_DWORD /d 1 /f").output, kDone);
  EXPECT_EQ(Reg("add " + key + " /v Label /d 'a b' /f").output, kDone);
  EXPECT_EQ(Reg("add 'HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6\\Sub' /f").output, kDone);
  EXPECT_NE(registry.Read().find("\"DumpMsg\"=dword:00000001\n"), std::string::npos);

  ToolRun query = Reg("query 'hklm\\software\\vandrel\\tintara6'");
  EXPECT_EQ(query.exitCode, 0);
  EXPECT_EQ(query.output,
            "\nHKEY_LOCAL_MACHINE\\software\\vandrel\\tintara6\n"
            "    DumpMsg    REG_DWORD    0x1\n"
            "    Label    REG_SZ    a b\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\software\\vandrel\\tintara6\\Sub\n");
  EXPECT_EQ(Reg("query " + key + " /v dumpmsg").output,
            "\nHKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6\n"
            "    DumpMsg    REG_DWORD    0x1\n\n");

  // Overwriting needs /f; without a terminal to ask, the answer is no.
  EXPECT_EQ(Reg("add " + key + " /v DumpMsg /t REG_DWORD /d 0x20").exitCode, 1);
  EXPECT_EQ(Reg("add " + key + " /v DumpMsg /t REG_DWORD /d 0x20 /f").exitCode, 0);
  EXPECT_NE(Reg("query " + key + " /v DumpMsg").output.find("0x20\n"), std::string::npos);

  EXPECT_EQ(Reg("delete " + key + " /v DumpMsg /f").output, kDone);
  ToolRun missing = Reg("query " + key + " /v DumpMsg");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.output, kNotFound);
  EXPECT_EQ(Reg("delete 'HKLM\\SoftWare\\Vandrel' /f").output, kDone);
  EXPECT_EQ(Reg("query " + key).output, kNotFound);
}

// An empty file, as `touch` leaves it, is an empty registry; without /t the
// data is text, as on Windows.
TEST(RegTool, AddsToAnEmptyFile) {
  TemporaryRegistry registry;
  registry.Write("");
  const std::string key = "'HKLM\\SoftWare\\Vandrel\\Tintara6'";
  ToolRun add = Reg("add " + key + " /v DumpMsg /d 1 /f");
  EXPECT_EQ(add.exitCode, 0);
  EXPECT_EQ(add.output, kDone);
  EXPECT_EQ(registry.Read(), std::string(TemporaryRegistry::kHeader) +
                                 "[HKEY_LOCAL_MACHINE\\SoftWare]\n\n"
                                 "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel]\n\n"
                                 "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n"
                                 "\"DumpMsg\"=\"1\"\n\n");
  EXPECT_EQ(Reg("query " + key).output,
            "\nHKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6\n"
            "    DumpMsg    REG_SZ    1\n\n");
}

TEST(RegTool, RefusesWhatItCannotDo) {
  TemporaryRegistry registry;
  const char *refused[] = {
      "",
      "frobnicate HKLM\\x",
      "query HKEY_USERS\\x",
      "add HKLM\\x /v n /t REG_BINARY /d 1 /f",
      "add HKLM\\x /v n /t REG_DWORD /d 4294967296 /f",
      "add HKLM\\x /v",
      "query HKLM\\x /f",
      "delete HKLM /f",
  };
  for (const char *arguments : refused) {
    ToolRun run = Reg(arguments);
    EXPECT_EQ(run.exitCode, 1) << arguments;
    EXPECT_EQ(run.output.rfind("ERROR: ", 0), 0u) << arguments << ": " << run.output;
  }
  ToolRun help = Reg("/?");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.rfind("Usage:\n", 0), 0u);
}

}  // namespace
