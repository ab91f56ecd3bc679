// The registry over its .reg file: lookups without regard to case, Windows'
// query rules and data bytes, malformed, missing and empty files, writes read
// back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/registry_file.h"
#include "platform/registry/winreg.h"
#include "platform/text/utf16.h"
#include "tests/fixtures/temporary_registry.h"

namespace {

const wchar_t kKey[] = L"SoftWare\\Vandrel\\Tintara6";

// The file as a person may write it: byte-order mark, CRLF, comments, blanks.
const std::string kSample =
    "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; diagnostics\r\n"
    "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\r\n"
    "\"DumpMsg\"=dword:00000001\r\n"
    "\"Path\"=\"C:\\\\dir \\\"quoted\\\"\"\r\n"
    "\"Gr\xC3\xB6\xC3\x9F"
    "e\"=\"wei\xC3\x9F\"\r\n"
    "\"Clef\"=\"\xF0\x9D\x84\x9E\"\r\n"
    "\"DumpInETW\"=\"1\"\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID]\r\n";

template <typename Text>
Text Repeat(const Text &part, size_t times) {
  Text whole;
  for (size_t i = 0; i < times; ++i) whole += part;
  return whole;
}

std::string Repeat(const char *part, size_t times) { return Repeat(std::string(part), times); }

struct Read {
  LSTATUS status = ERROR_SUCCESS;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Opens root\subkey and reads a value with a buffer of the size asked for.
Read ReadValue(HKEY root, const wchar_t *subkey, const wchar_t *name) {
  HKEY key = nullptr;
  Read read;
  read.status = RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key);
  if (read.status != ERROR_SUCCESS) return read;
  DWORD size = 0;
  read.status = RegQueryValueExW(key, name, nullptr, &read.type, nullptr, &size);
  if (read.status == ERROR_SUCCESS) {
    read.data.resize(size);
    read.status = RegQueryValueExW(key, name, nullptr, &read.type, read.data.data(), &size);
  }
  RegCloseKey(key);
  return read;
}

std::vector<BYTE> Dword(DWORD value) {
  return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// REG_SZ data as Windows holds it: UTF-16LE units and a zero unit.
std::vector<BYTE> Text(const std::wstring &text) { return winplatform::WideToUtf16LeZ(text); }

void ExpectValue(const Read &read, DWORD type, const std::vector<BYTE> &data) {
  EXPECT_EQ(read.status, ERROR_SUCCESS);
  EXPECT_EQ(read.type, type);
  EXPECT_EQ(read.data, data);
}

TEST(Registry, LooksUpKeysAndValuesWithoutRegardToCase) {
  TemporaryRegistry registry;
  registry.Write(kSample);
  struct Case {
    HKEY root;
    const wchar_t *subkey, *name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, L"software\\VANDREL\\tintara6", L"dumpmsg", REG_DWORD, Dword(1)},
      {HKEY_LOCAL_MACHINE, kKey, L"PATH", REG_SZ, Text(L"C:\\dir \"quoted\"")},
      {HKEY_LOCAL_MACHINE,
       kKey,
       L"Gr\u00f6\u00dfe",
       REG_SZ,
       {'w', 0, 'e', 0, 'i', 0, 0xDF, 0, 0, 0}},
      {HKEY_LOCAL_MACHINE, kKey, L"Clef", REG_SZ, {0x34, 0xD8, 0x1E, 0xDD, 0, 0}},  // a pair
      {HKEY_LOCAL_MACHINE, kKey, nullptr, REG_SZ, Text(L"default")},
      {HKEY_LOCAL_MACHINE, kKey, L"", REG_SZ, Text(L"default")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : L"(null)");
    ExpectValue(ReadValue(c.root, c.subkey, c.name), c.type, c.data);
  }
  // Keys above a section exist too; the roots are keys of their own.
  HKEY key = nullptr;
  for (const wchar_t *subkey : {L"SOFTWARE", L"SoftWare\\Vandrel\\", L"", L"CLSID"}) {
    HKEY root = std::wstring(subkey) == L"CLSID" ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
    EXPECT_EQ(RegOpenKeyExW(root, subkey, 0, KEY_READ, &key), ERROR_SUCCESS) << subkey;
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST(Registry, QueryFollowsTheBufferRules) {
  TemporaryRegistry registry;
  registry.Write(kSample);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  const DWORD textSize = 2 * sizeof("default");  // UTF-16 units with the terminator

  DWORD type = REG_NONE, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, textSize);
  EXPECT_EQ(type, DWORD(REG_SZ));

  BYTE small[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, L"", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, textSize);

  // The diagnostics read: a number from a 4-byte buffer, whatever the type.
  // A text of one character fits as on Windows: its UTF-16 unit and the
  // terminator; a longer one does not, and the buffer keeps its zero.
  struct Case {
    const wchar_t *name;
    LSTATUS status;
    DWORD number;
  } numbers[] = {
      {L"DumpMsg", ERROR_SUCCESS, 1},
      {L"DumpInETW", ERROR_SUCCESS, 0x31},  // "1"
      {L"Path", ERROR_MORE_DATA, 0},
  };
  for (const Case &c : numbers) {
    DWORD number = 0;
    size = sizeof number;
    EXPECT_EQ(
        RegQueryValueExW(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE *>(&number), &size),
        c.status)
        << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }

  EXPECT_EQ(RegQueryValueExW(key, L"Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, L"DumpMsg", nullptr, &type, nullptr, &size),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST(Registry, MalformedFileReadsAsEmpty) {
  const std::string header = TemporaryRegistry::kHeader;
  const std::string section = "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n";
  struct Case {
    const char *what;
    std::string text;
  } cases[] = {
      {"no header", section + "\"DumpMsg\"=dword:00000001\n"},
      {"wrong header", "REGEDIT4\n\n" + section},
      {"comment before the header", "; note\n" + header + section},
      {"value before any section", header + "\"DumpMsg\"=dword:00000001\n" + section},
      {"unknown root", header + "[HKEY_USERS\\x]\n" + section},
      {"short root form", header + "[HKLM\\SoftWare\\Vandrel\\Tintara6]\n"},
      {"empty key name", header + "[HKEY_LOCAL_MACHINE\\SoftWare\\\\Vandrel]\n" + section},
      {"unclosed section", header + "[HKEY_LOCAL_MACHINE\\SoftWare\n" + section},
      {"bad escape", header + section + "\"Path\"=\"C:\\dir\"\n"},
      {"unterminated text", header + section + "\"Path\"=\"abc\n"},
      {"text after the data", header + section + "\"Path\"=\"abc\" x\n"},
      {"dword too long", header + section + "\"DumpMsg\"=dword:000000001\n"},
      {"dword not hex", header + section + "\"DumpMsg\"=dword:0000000g\n"},
      {"unsupported type", header + section + "\"Data\"=hex:01,02\n"},
      {"deletion entry", header + section + "\"DumpMsg\"=-\n"},
      {"no equals sign", header + section + "\"DumpMsg\"\n"},
      {"stray line", header + section + "DumpMsg=1\n"},
      {"invalid UTF-8", header + section + "\"Path\"=\"\xC3\x28\"\n"},
      {"NUL byte", header + section + std::string("\"Path\"=\"a\0b\"\n", 12)},
      {"key 513 levels deep",
       header + "[HKEY_LOCAL_MACHINE" + Repeat("\\k", 513) + "]\n" + section},
      {"key name of 256 characters",
       header + "[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n" + section},
      {"value name of 16384 characters",
       header + section + "\"" + std::string(16384, 'v') + "\"=dword:00000001\n"},
  };
  TemporaryRegistry registry;
  for (const Case &c : cases) {
    registry.Write(c.text);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
        << c.what;
  }
  // A write leaves a malformed file alone rather than replace it.
  registry.Write(cases[0].text);
  HKEY key = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_BADDB);
  EXPECT_EQ(registry.Read(), cases[0].text);
}

TEST(Registry, MissingOrEmptyFileIsAnEmptyRegistryThatTheFirstWriteFills) {
  struct Case {
    const char *what;
    const char *text;  // null: no file
  } cases[] = {
      {"missing", nullptr},
      {"empty", ""},
      {"blank lines after a byte-order mark", "\xEF\xBB\xBF\r\n \t\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryRegistry registry;
    if (c.text != nullptr) registry.Write(c.text);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    EXPECT_EQ(registry.Read(), std::string(TemporaryRegistry::kHeader) +
                                   "[HKEY_LOCAL_MACHINE\\SoftWare]\n\n"
                                   "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel]\n\n"
                                   "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n\n");
  }

  // Only the file is created, never its folder.
  TemporaryRegistry registry;
  HKEY key = nullptr;
  setenv("SCRIVANT_REGISTRY_FILE", (registry.folder() + "/absent/registry.reg").c_str(), 1);
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_PATH_NOT_FOUND);
}

// An edit that leaves the file as it is needs no write, so no lock either:
// it answers as the file reads, where the lock file cannot be made. An edit
// that would change the file is refused and the file stays as it was.
TEST(Registry, AnEditThatChangesNothingNeedsNoLock) {
  TemporaryRegistry registry;
  registry.Write(kSample);
  // A link where the lock file goes, which the lock never follows.
  ASSERT_EQ(symlink("elsewhere", (registry.path() + ".lock").c_str()), 0);
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  const std::vector<BYTE> one = Dword(1), two = Dword(2);
  EXPECT_EQ(RegDeleteValueW(key, L"Absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeW(key, L"Absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExW(key, L"dumpmsg", 0, REG_DWORD, one.data(), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"DumpMsg", 0, REG_DWORD, two.data(), 4), ERROR_WRITE_FAULT);
  EXPECT_EQ(RegDeleteValueW(key, L"DumpMsg"), ERROR_WRITE_FAULT);
  RegCloseKey(key);
  EXPECT_EQ(registry.Read(), kSample);

  // Without the folder there is no file: the root opens, nothing is made.
  setenv("SCRIVANT_REGISTRY_FILE", (registry.folder() + "/absent/registry.reg").c_str(), 1);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(RegDeleteValueW(key, L"Absent"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST(Registry, WritesReadBack) {
  TemporaryRegistry registry;
  registry.Write(kSample);
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\vandrel\\Tintara6\\New", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  const std::wstring text = L"a\\b \"c\" \u00e9";
  std::vector<BYTE> textBytes = Text(text), number = Dword(0xDEADBEEF);
  EXPECT_EQ(RegSetValueExW(key, L"Text", 0, REG_SZ, textBytes.data(), DWORD(textBytes.size())),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"Count", 0, REG_DWORD, number.data(), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"Count", 0, REG_BINARY, number.data(), 4),
            ERROR_INVALID_PARAMETER);
  // What the file cannot hold: a line break, a surrogate without its pair.
  std::vector<BYTE> lineBreak = Text(L"two\nlines"), unpaired = {'a', 0, 0x34, 0xD8, 0, 0};
  for (const std::vector<BYTE> &bad : {lineBreak, unpaired})
    EXPECT_EQ(RegSetValueExW(key, L"Bad", 0, REG_SZ, bad.data(), DWORD(bad.size())),
              ERROR_INVALID_PARAMETER);
  // Windows' habit: the size counts bytes, a last odd byte and whatever
  // follows the terminator are no part of the text.
  const BYTE withTail[] = {'o', 0, 'k', 0, 0, 0, 'x', 0, 'y'};
  EXPECT_EQ(RegSetValueExW(key, L"Tail", 0, REG_SZ, withTail, sizeof withTail), ERROR_SUCCESS);
  RegCloseKey(key);

  // The existing keys kept the case in which they were written.
  const wchar_t kNew[] = L"SoftWare\\Vandrel\\Tintara6\\new";
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kNew, L"text"), REG_SZ, textBytes);
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kNew, L"COUNT"), REG_DWORD, number);
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kNew, L"Tail"), REG_SZ, Text(L"ok"));
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"DumpMsg"), REG_DWORD, Dword(1));
  std::string file = registry.Read();
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6\\New]\n"
                      "\"Text\"=\"a\\\\b \\\"c\\\" \xC3\xA9\"\n"
                      "\"Count\"=dword:deadbeef\n"),
            std::string::npos)
      << file;

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, L"dumpmsg"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, L"dumpmsg"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeW(key, L"NEW"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(key, L"NEW"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"DumpMsg").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kNew, L"Text").status, ERROR_FILE_NOT_FOUND);
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"Path"), REG_SZ, Text(L"C:\\dir \"quoted\""));

  // Deleting the key itself: an open handle then names a key that is gone.
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"software\\vandrel"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, L"Path", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SoftWare", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Windows' limits, which a file past them breaks (above): key names of 255
// characters, 512 levels below the root, value names of 16 383 characters.
// The API writes up to them, and what it writes reads back.
TEST(Registry, WritesUpToWindowsLimitsAndNoFurther) {
  const std::wstring longestKey(255, L'k'), longestValue(16383, L'v');
  const std::wstring deepest = Repeat(std::wstring(L"d\\"), 512);
  struct Case {
    const char *what;
    std::wstring subkey, valueName;
    LSTATUS status;
  } cases[] = {
      {"longest key name", longestKey, L"n", ERROR_SUCCESS},
      {"key name too long", longestKey + L"k", L"n", ERROR_INVALID_PARAMETER},
      {"deepest key", deepest, L"n", ERROR_SUCCESS},
      {"key too deep", deepest + L"d", L"n", ERROR_INVALID_PARAMETER},
      {"longest value name", L"x", longestValue, ERROR_SUCCESS},
      {"value name too long", L"x", longestValue + L"v", ERROR_INVALID_PARAMETER},
  };
  TemporaryRegistry registry;
  const std::vector<BYTE> number = Dword(7);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, c.subkey.c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
      status = RegSetValueExW(key, c.valueName.c_str(), 0, REG_DWORD, number.data(), 4);
      RegCloseKey(key);
    }
    EXPECT_EQ(status, c.status);
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadValue(HKEY_CURRENT_USER, c.subkey.c_str(), c.valueName.c_str());
    if (c.status == ERROR_SUCCESS)
      ExpectValue(read, REG_DWORD, number);
    else
      EXPECT_NE(read.status, ERROR_SUCCESS);
  }
}

// The file is parsed again only when it changed, and every change shows,
// however soon it follows the last read: a rewrite in place of the same
// size, a file renamed over it, another file named.
TEST(Registry, SeesEveryChangeOfTheFile) {
  TemporaryRegistry registry;
  const std::string section = "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n";
  auto file = [&](DWORD number) {
    char line[64];
    std::snprintf(line, sizeof line, "\"DumpMsg\"=dword:%08x\n", static_cast<unsigned>(number));
    return TemporaryRegistry::kHeader + section + line;
  };
  for (DWORD number = 1; number <= 4; ++number) {
    registry.Write(file(number));
    ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"DumpMsg"), REG_DWORD, Dword(number));
  }
  const std::string renamed = registry.folder() + "/renamed.reg";
  {
    TemporaryRegistry other;
    other.Write(file(5));
    ASSERT_EQ(std::rename(other.path().c_str(), renamed.c_str()), 0);
  }
  ASSERT_EQ(std::rename(renamed.c_str(), registry.path().c_str()), 0);
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"DumpMsg"), REG_DWORD, Dword(5));
  {
    TemporaryRegistry other;
    other.Write(file(6));
    ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"DumpMsg"), REG_DWORD, Dword(6));
  }
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"DumpMsg"), REG_DWORD, Dword(5));
}

// A write through a symbolic link, or a chain of them each relative to its
// own folder, changes the file the links name and leaves them links; a link
// to a name not yet taken makes that file.
TEST(Registry, WritesThroughLinksToTheFileTheyName) {
  struct Link {
    const char *name, *target;
  };
  struct Case {
    const char *what;
    std::vector<Link> links;  // made in this order; the registry is link.reg
    const char *file;         // the file the links name
    bool exists;
  } cases[] = {
      {"a link", {{"link.reg", "registry.reg"}}, "registry.reg", true},
      {"a chain through another folder",
       {{"sub/inner.reg", "../registry.reg"}, {"link.reg", "sub/inner.reg"}},
       "registry.reg",
       true},
      {"a link to a name not yet taken", {{"link.reg", "sub/new.reg"}}, "sub/new.reg", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryRegistry registry;
    const std::string folder = registry.folder() + "/";
    ASSERT_EQ(mkdir((folder + "sub").c_str(), 0755), 0);
    if (c.exists) registry.Write(kSample);
    for (const Link &link : c.links)
      ASSERT_EQ(symlink(link.target, (folder + link.name).c_str()), 0);
    setenv("SCRIVANT_REGISTRY_FILE", (folder + "link.reg").c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SoftWare\\Linked", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    for (const Link &link : c.links) {
      struct stat info;
      ASSERT_EQ(lstat((folder + link.name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << link.name << " was replaced";
    }
    std::ifstream written(folder + c.file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SoftWare\\Linked]\n"), std::string::npos) << text;
    if (c.exists) {
      EXPECT_NE(text.find("\"DumpMsg\"=dword:00000001\n"), std::string::npos) << text;
    }
  }
}

// The names in a folder.
std::set<std::string> NamesIn(const std::string &folder) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A file named as long as the folder takes is written: the temporary file
// and the lock beside it take shorter names, the lock's the same however
// the file is named, so that its writers still take turns.
TEST(Registry, TheLongestNameIsWritten) {
  TemporaryRegistry registry;
  const std::string name = Repeat("\xC3\xA9", 127) + "g";  // 255 bytes, letters of two
  const std::string path = registry.folder() + "/" + name;
  setenv("SCRIVANT_REGISTRY_FILE", path.c_str(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::vector<BYTE> one = Dword(1);
  EXPECT_EQ(RegSetValueExW(key, L"DumpMsg", 0, REG_DWORD, one.data(), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  ExpectValue(ReadValue(HKEY_LOCAL_MACHINE, kKey, L"DumpMsg"), REG_DWORD, one);
  EXPECT_EQ(NamesIn(registry.folder()), std::set<std::string>{name});

  const std::string folderName = std::filesystem::path(registry.folder()).filename().string();
  std::set<std::string> lockNames;
  for (const std::string &spelling :
       {path, registry.folder() + "/../" + folderName + "//" + name}) {
    winplatform::RegistryWriteLock lock(spelling);
    ASSERT_EQ(lock.status(), ERROR_SUCCESS);
    std::set<std::string> names = NamesIn(registry.folder());
    ASSERT_EQ(names.erase(name), 1u);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_LE(names.begin()->size(), 255u);
    EXPECT_EQ(names.begin()->find('~') % 2, 0u) << "a letter cut in two";
    lockNames.insert(*names.begin());
  }
  EXPECT_EQ(lockNames.size(), 1u);
  EXPECT_EQ(NamesIn(registry.folder()), std::set<std::string>{name});
}

// Only a regular file is read, and none of these is opened for long: a
// folder, a FIFO without a writer (whose open would wait for one), a device
// that never ends. Each reads as an empty registry, and a write leaves it as
// it was.
TEST(Registry, ReadsOnlyARegularFile) {
  TemporaryRegistry registry;
  const std::string folder = registry.folder() + "/folder", fifo = registry.folder() + "/fifo";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string path;
    mode_t type;
  } cases[] = {{folder, S_IFDIR}, {fifo, S_IFIFO}, {"/dev/zero", S_IFCHR}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    setenv("SCRIVANT_REGISTRY_FILE", c.path.c_str(), 1);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    if (c.type == S_IFCHR) continue;  // not ours to write beside
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_ACCESS_DENIED);
    struct stat info;
    ASSERT_EQ(lstat(c.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, c.type);
  }
}

}  // namespace
