// The reg tool end to end: add, query, delete against a temporary registry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry/winreg.h"
#include "tests/fixtures/temporary_registry.h"

namespace {

struct ToolRun {
  int exitCode;
  std::string output;  // standard output and standard error
};

// A hang of the tool ends in a failure rather than in a stuck test. The
// shell runs `before` first (a limit for the tool to meet).
ToolRun Reg(const std::string &arguments, const std::string &before = "") {
  std::string command = before + " timeout -s KILL 120 '" + REG_TOOL + "' " + arguments +
                        " 2>&1 </dev/null";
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

// A write that the disk cannot hold (here the file-size limit, whose signal
// is ignored, as the interpreter ignores it) says so and leaves the file
// whole, with nothing beside it.
TEST(RegTool, AFullDiskLeavesTheFileWhole) {
  TemporaryRegistry registry;
  std::string text = std::string(TemporaryRegistry::kHeader) + "[HKEY_CURRENT_USER\\Base]\n";
  for (int i = 0; i < 100; ++i) text += "\"Value" + std::to_string(i) + "\"=\"some data\"\n";
  registry.Write(text + "\n");
  const std::string before = registry.Read();
  ToolRun add = Reg("add 'HKCU\\Base' /v New /d 1 /f", "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_EQ(add.output, "ERROR: There is not enough space on the disk for the registry file " +
                            registry.path() + " (or it passes the file-size limit); it is left "
                            "as it was.\n");
  EXPECT_EQ(registry.Read(), before);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(registry.folder()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"registry.reg"});
}

// A registry file that cannot be read says why, rather than that a key is
// missing, and a write leaves it as it was: a folder, a FIFO without a
// writer (whose open would wait for one), a device that never ends, a file
// whose key is deeper than the registry allows (which once overflowed the
// stack), a sparse file of a terabyte (which was read until memory ran out).
TEST(RegTool, SaysWhyTheFileIsNotRead) {
  TemporaryRegistry registry;
  const std::string folder = registry.folder() + "/folder", fifo = registry.folder() + "/fifo";
  const std::string deep = registry.folder() + "/deep.reg";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  {
    std::ofstream file(deep, std::ios::binary);
    file << TemporaryRegistry::kHeader << "[HKEY_LOCAL_MACHINE";
    for (int level = 0; level < 500000; ++level) file << "\\k";
    file << "]\n";
  }
  const std::string sparse = registry.folder() + "/sparse.reg";
  std::ofstream(sparse, std::ios::binary) << TemporaryRegistry::kHeader;
  ASSERT_EQ(truncate(sparse.c_str(), off_t(1) << 40), 0);
  const std::string malformed = " is malformed and reads as empty.\n";
  struct Case {
    std::string path;
    std::string queryAnswer, addAnswer;  // after "ERROR: The registry file PATH"
  } cases[] = {
      {folder, " is a folder, not a file.\n", " is a folder, not a file.\n"},
      {fifo, " is not a regular file (a FIFO, a device or a socket); it is not read.\n",
       " is not a regular file (a FIFO, a device or a socket); it is not read.\n"},
      {"/dev/zero", " is not a regular file (a FIFO, a device or a socket); it is not read.\n", ""},
      {deep, malformed, " is malformed; correct or remove it.\n"},
      {sparse, malformed, " is malformed; correct or remove it.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    setenv("SCRIVANT_REGISTRY_FILE", c.path.c_str(), 1);
    const std::string file = "ERROR: The registry file " + c.path;
    const std::string queryAnswer =
        c.queryAnswer == malformed ? kNotFound + file.substr(7) + malformed : file + c.queryAnswer;
    ToolRun query = Reg("query 'HKLM\\SoftWare'");
    EXPECT_EQ(query.exitCode, 1);
    EXPECT_EQ(query.output, queryAnswer);
    if (c.addAnswer.empty()) continue;  // not ours to write beside
    struct stat before, after;
    ASSERT_EQ(lstat(c.path.c_str(), &before), 0);
    ToolRun add = Reg("add 'HKLM\\SoftWare' /v n /d 1 /f");
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_EQ(add.output, file + c.addAnswer);
    ASSERT_EQ(lstat(c.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

// Forty writers at once, each adding a value of its own, into a file big
// enough that their reads, changes and renames overlap, half of them naming
// it through a symbolic link: every value is kept, a reader finds the file
// whole at every moment, the link stays, and the lock file goes with the
// last writer.
TEST(RegTool, ConcurrentWritersKeepEveryUpdate) {
  TemporaryRegistry registry;
  std::string text = std::string(TemporaryRegistry::kHeader) +
                     "[HKEY_CURRENT_USER\\Base]\n\"Marker\"=dword:00000001\n\n";
  for (int i = 0; i < 2000; ++i)
    text += "[HKEY_CURRENT_USER\\Base\\Key" + std::to_string(i) + "]\n\"Name\"=\"value\"\n\n";
  registry.Write(text);

  const std::string link = registry.folder() + "/link.reg";
  ASSERT_EQ(symlink("registry.reg", link.c_str()), 0);
  std::vector<char *> throughLink;
  std::string linkSetting = "SCRIVANT_REGISTRY_FILE=" + link;
  for (char **variable = environ; *variable != nullptr; ++variable)
    if (std::string(*variable).rfind("SCRIVANT_REGISTRY_FILE=", 0) != 0)
      throughLink.push_back(*variable);
  throughLink.push_back(&linkSetting[0]);
  throughLink.push_back(nullptr);

  constexpr int kWriters = 40;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  std::vector<pid_t> writers;
  for (int i = 0; i < kWriters; ++i) {
    std::string name = "Value" + std::to_string(i), data = std::to_string(i);
    std::vector<std::string> arguments = {REG_TOOL, "add",       "HKCU\\Shared", "/v", name,
                                          "/t",     "REG_DWORD", "/d",           data, "/f"};
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    pid_t pid;
    char **environment = i % 2 == 0 ? environ : throughLink.data();
    ASSERT_EQ(posix_spawn(&pid, REG_TOOL, &quiet, nullptr, argv.data(), environment), 0);
    writers.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&quiet);

  int running = kWriters, failed = 0;
  while (running > 0) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Base", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD number = 0, size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(key, L"Marker", nullptr, nullptr, reinterpret_cast<BYTE *>(&number),
                               &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    int status;
    for (pid_t &pid : writers) {
      if (pid == 0 || waitpid(pid, &status, WNOHANG) != pid) continue;
      pid = 0;
      --running;
      failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  EXPECT_EQ(failed, 0);
  struct stat lockFile;
  EXPECT_NE(lstat((registry.path() + ".lock").c_str(), &lockFile), 0) << "the lock file stayed";
  ASSERT_EQ(lstat(link.c_str(), &lockFile), 0);
  EXPECT_TRUE(S_ISLNK(lockFile.st_mode)) << "the link was replaced";
  for (int i = 0; i < kWriters; ++i) {
    std::string name = "Value" + std::to_string(i);
    char expected[32];
    std::snprintf(expected, sizeof expected, "REG_DWORD    0x%x\n", i);
    EXPECT_NE(Reg("query 'HKCU\\Shared' /v " + name).output.find(expected), std::string::npos)
        << name;
  }
}

// The build tree's registry file is a text file like any the tool writes:
// its last line ends with a line feed, and it registers the engine.
TEST(RegTool, ReadsTheBuildTreesRegistryFile) {
  std::ifstream file(BUILD_REGISTRY_FILE, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  TemporaryRegistry registry;
  setenv("SCRIVANT_REGISTRY_FILE", BUILD_REGISTRY_FILE, 1);
  ToolRun query =
      Reg("query 'HKCR\\CLSID\\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\\InprocServer32' /ve");
  EXPECT_EQ(query.exitCode, 0);
  EXPECT_NE(query.output.find("(Default)    REG_SZ    lib/libdrawengine.so\n"), std::string::npos)
      << query.output;
}

}  // namespace
