// Carrying out the reg tool's add, query and delete through the registry API.
#include "platform/registry/reg_operations.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry/registry_file.h"
#include "platform/registry/registry_key.h"
#include "platform/registry/registry_location.h"
#include "platform/text/text_compare.h"
#include "platform/text/utf16.h"
#include "platform/text/utf8.h"

namespace winplatform {
namespace {

// Carries out one parsed command and turns the outcome into text and an exit code. RunRegCommand
// bundles the streams into an Io and hands it to Add, Query or Delete, which open the key, call
// the registry API and end through Io::Fail or a success message. Queries read values through
// ReadValueAt and ReadData and print them with ValueLine; Add encodes its data with EncodeData,
// whose byte order DataText reverses. A failed call yields only a status, so StatusMessage looks
// at the registry file again to tell a missing key from a file that could not be read.
constexpr char kSuccess[] = "The operation completed successfully.\n";
constexpr char kCanceled[] = "The operation was canceled by the user.\n";
constexpr DWORD kLongestName = 16384;  // characters, as on Windows

std::string Utf8(std::wstring_view text) { return WideToUtf8(text); }

// What keeps the registry file from being read, if anything: such a file
// reads as an empty registry, which is no answer a person can act on.
std::string FileProblem(RegistryFileState state) {
  const std::string file = "The registry file " + RegistryFilePath();
  switch (state) {
    case RegistryFileState::Folder:
      return file + " is a folder, not a file.";
    case RegistryFileState::NotAFile:
      return file + " is not a regular file (a FIFO, a device or a socket); it is not read.";
    case RegistryFileState::Unreadable:
      return file + " cannot be read.";
    case RegistryFileState::Malformed:
      return file + " is malformed and reads as empty.";
    // Neither is a problem: a missing file is simply an empty registry. The empty string returned
    // tells StatusMessage so.
    case RegistryFileState::Read:
    case RegistryFileState::Missing:
      break;
  }
  return "";
}

// Loads and parses the whole file for its state alone and drops the tree. The state is that of
// this moment, not of the call that failed.
RegistryFileState FileState() {
  RegistryTree ignored;
  return LoadRegistryFile(RegistryFilePath(), &ignored);
}

std::string StatusMessage(LSTATUS status) {
  switch (status) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_KEY_DELETED: {
      const RegistryFileState state = FileState();
      const std::string notFound =
          "The system was unable to find the specified registry key or value.";
      // A malformed file reads as empty, so "not found" alone would hide the cause; both lines are
      // given.
      if (state == RegistryFileState::Malformed) return notFound + "\n" + FileProblem(state);
      return state == RegistryFileState::Read || state == RegistryFileState::Missing
                 ? notFound
                 : FileProblem(state);
    }
    case ERROR_ACCESS_DENIED: {
      // A folder, device or unreadable file at the path explains the refusal better than the
      // general message, which is used only when the file itself shows no problem.
      const std::string problem = FileProblem(FileState());
      return !problem.empty() ? problem
                              : "Access is denied to the registry file " + RegistryFilePath() +
                                    " or its lock file.";
    }
    case ERROR_PATH_NOT_FOUND:
      return "The folder of the registry file " + RegistryFilePath() + " does not exist.";
    case ERROR_BADDB:
      return "The registry file " + RegistryFilePath() + " is malformed; correct or remove it.";
    case ERROR_DISK_FULL:
      return "There is not enough space on the disk for the registry file " + RegistryFilePath() +
             " (or it passes the file-size limit); it is left as it was.";
    case ERROR_INVALID_PARAMETER:
      return "The registry cannot hold this name or data: no line breaks, key names of at most " +
             std::to_string(kLongestKeyName) + " characters and " + std::to_string(kDeepestKey) +
             " levels, value names of at most " + std::to_string(kLongestValueName) +
             " characters.";
    default:
      return "The registry operation failed with error " + std::to_string(status) + ".";
  }
}

// Holds references only, so the streams must outlive it. Both Fail overloads return 1, the exit
// code, so that an operation can report and leave in one statement.
struct Io {
  std::istream &in;
  std::ostream &out;
  std::ostream &err;

  int Fail(const std::string &message) {
    err << "ERROR: " << message << "\n";
    return 1;
  }
  int Fail(LSTATUS status) { return Fail(StatusMessage(status)); }
  bool Confirm(const std::string &question) {
    out << question << " (Yes/No)? " << std::flush;
    std::string answer;
    // At the end of input the answer stays empty and counts as no. Only the first character is
    // looked at: "y" and "Yes" agree, " y" does not.
    std::getline(in, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
  }
};

// A value's name, type and data as read from a key.
struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

std::string DisplayName(const std::wstring &name) {
  return name.empty() ? "(Default)" : Utf8(name);
}

std::string DataText(const Value &value) {
  // Only a number of exactly four bytes is printed as one; other sizes fall through to the text
  // form.
  if (value.type == REG_DWORD && value.data.size() == 4) {
    DWORD number = 0;
    // The lowest byte comes first: 02 01 00 00 gives 0x102.
    for (int i = 0; i < 4; ++i) number |= static_cast<DWORD>(value.data[i]) << (8 * i);
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(number));
    return text;
  }
  std::wstring text;
  Utf16LeToWide(value.data.data(), value.data.size(), &text);  // empty when it does not decode
  return Utf8(text);
}

std::string TypeName(DWORD type) { return type == REG_DWORD ? "REG_DWORD" : "REG_SZ"; }

std::string ValueLine(const Value &value) {
  return "    " + DisplayName(value.name) + "    " + TypeName(value.type) + "    " +
         DataText(value) + "\n";
}

// The read of a value; read(type, data, size) is repeated while the value
// grows between asking for its size and reading it.
template <typename Read>
LSTATUS ReadData(Value *value, Read &&read) {
  for (;;) {
    DWORD size = 0;
    // Without a buffer the call reports only the type and the size needed.
    LSTATUS status = read(&value->type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    value->data.assign(size, 0);
    status = read(&value->type, value->data.data(), &size);
    // The value grew after its size was asked for, so both steps start over with the new size.
    if (status == ERROR_MORE_DATA) continue;
    // The value may also have shrunk; size now holds what was really read, and the unused tail
    // goes.
    value->data.resize(size);
    return status;
  }
}

LSTATUS ReadValueAt(HKEY key, DWORD index, Value *value) {
  // One more than the longest name, for the terminating null.
  std::vector<wchar_t> name(kLongestName + 1);
  LSTATUS status = ReadData(value, [&](DWORD *type, BYTE *data, DWORD *size) {
    // Set inside the lambda because RegEnumValueW overwrites it with the length found, and
    // ReadData calls this at least twice for a value it reads.
    DWORD length = kLongestName + 1;
    return RegEnumValueW(key, index, name.data(), &length, nullptr, type, data, size);
  });
  value->name = name.data();
  return status;
}

// The data of reg add as RegSetValueExW takes it.
bool EncodeData(const RegCommand &command, std::vector<BYTE> *bytes, std::string *error) {
  // Without /d a number is 0 and a text is empty.
  std::wstring text = command.data.value_or(command.type == REG_DWORD ? L"0" : L"");
  if (command.type == REG_SZ) {
    *bytes = WideToUtf16LeZ(text);
    return true;
  }
  // "0x" alone is too short to be hex; it is then checked as decimal and refused for its x.
  bool hex = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
  size_t start = hex ? 2 : 0;
  // wcstoull by itself would accept leading blanks and a sign, and would turn "-1" into a huge
  // number, so every character is checked first.
  bool digitsOnly =
      start < text.size() && text.find_first_not_of(hex ? L"0123456789abcdefABCDEF" : L"0123456789",
                                                    start) == std::wstring::npos;
  // wcstoull reports overflow through errno and does not clear it on success, so an old error must
  // not linger here.
  errno = 0;
  unsigned long long number = digitsOnly ? std::wcstoull(&text[start], nullptr, hex ? 16 : 10) : 0;
  // Catches what fits 64 bits but not 32: 4294967295 passes, 4294967296 does not.
  if (!digitsOnly || errno != 0 || number > 0xFFFFFFFFull) {
    *error =
        "Invalid REG_DWORD data '" + Utf8(text) + "': give 0 to 4294967295 or 0x0 to 0xffffffff.";
    return false;
  }
  // Lowest byte first whatever the machine's own order: 258 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<BYTE>(number >> (8 * i)));
  return true;
}

int Add(const RegCommand &command, Io &io) {
  // Data without a value name goes to the default value.
  std::optional<std::wstring> valueName = command.valueName;
  if (!valueName && command.data) valueName = L"";
  std::vector<BYTE> bytes;
  std::string error;
  // Done before the key is created, so that a bad number leaves the registry unchanged.
  if (valueName && !EncodeData(command, &bytes, &error)) return io.Fail(error);

  RegistryKey key;
  HKEY created = nullptr;
  // Opens the key when it is there already. With neither a value name nor data, this is all that
  // add does.
  LSTATUS status = RegCreateKeyExW(command.root, command.subkey.c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created, nullptr);
  if (status != ERROR_SUCCESS) return io.Fail(status);
  RegCloseKey(created);
  if (valueName) {
    // The key was there a moment ago, so failing to open it is reported as a key deleted
    // meanwhile.
    if (!key.Open(command.root, command.subkey.c_str())) return io.Fail(ERROR_KEY_DELETED);
    // Asks for no type, data or size: only whether the value exists matters.
    bool exists = RegQueryValueExW(key.get(), valueName->c_str(), nullptr, nullptr, nullptr,
                                   nullptr) == ERROR_SUCCESS;
    if (exists && !command.force &&
        !io.Confirm("Value " + DisplayName(*valueName) + " exists, overwrite")) {
      io.out << kCanceled;
      return 1;
    }
    status = RegSetValueExW(key.get(), valueName->c_str(), 0, command.type, bytes.data(),
                            static_cast<DWORD>(bytes.size()));
    if (status != ERROR_SUCCESS) return io.Fail(status);
  }
  io.out << kSuccess;
  return 0;
}

// The value named (without regard to case), with its name as stored.
LSTATUS FindValue(HKEY key, const std::wstring &name, Value *value) {
  for (DWORD i = 0;; ++i) {
    LSTATUS status = ReadValueAt(key, i, value);
    // Running out of values means that none had this name; the status is changed to the one
    // StatusMessage words as not found.
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_FILE_NOT_FOUND;
    // Ends on a match, with ERROR_SUCCESS, or on a real error, with that error.
    if (status != ERROR_SUCCESS || EqualsIgnoreCase(value->name, name)) return status;
  }
}

int Query(const RegCommand &command, Io &io) {
  RegistryKey key;
  if (!key.Open(command.root, command.subkey.c_str())) return io.Fail(ERROR_FILE_NOT_FOUND);
  // Collected first and printed later, so a value that is not found leaves nothing on out.
  std::string listing = "\n" + Utf8(command.keyName) + "\n";
  Value value;
  if (command.valueName) {
    LSTATUS status = FindValue(key.get(), *command.valueName, &value);
    if (status != ERROR_SUCCESS) return io.Fail(status);
    io.out << listing << ValueLine(value) << "\n";
    return 0;
  }
  for (DWORD i = 0; ReadValueAt(key.get(), i, &value) == ERROR_SUCCESS; ++i)
    listing += ValueLine(value);
  listing += "\n";
  std::vector<wchar_t> name(kLongestName + 1);
  for (DWORD i = 0;; ++i) {
    // Reset each round, as the call replaces the buffer size with the length of the name found.
    DWORD length = kLongestName + 1;
    if (RegEnumKeyExW(key.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    // Lists direct subkeys only, each with its full path so that it can serve as KEY in another
    // command.
    listing += Utf8(command.keyName) + "\\" + Utf8(name.data()) + "\n";
  }
  io.out << listing;
  return 0;
}

int Delete(const RegCommand &command, Io &io) {
  RegistryKey key;
  // Comes before any question, so nobody is asked to confirm deleting from a key that does not
  // exist.
  if (!key.Open(command.root, command.subkey.c_str())) return io.Fail(ERROR_FILE_NOT_FOUND);
  LSTATUS status;
  if (command.valueName) {
    if (!command.force &&
        !io.Confirm("Delete the registry value " + DisplayName(*command.valueName)))
      return io.out << kCanceled, 1;
    status = RegDeleteValueW(key.get(), command.valueName->c_str());
  } else {
    // True for an empty subkey and for one of backslashes alone, both of which mean the root
    // itself. It is refused before the question, and /f does not change that.
    if (command.subkey.find_first_not_of(L'\\') == std::wstring::npos)
      return io.Fail("A root key cannot be deleted.");
    if (!command.force &&
        !io.Confirm("Permanently delete the registry key " + Utf8(command.keyName)))
      return io.out << kCanceled, 1;
    // Removes the key with its values and everything below it, named from the root rather than
    // through the key opened above.
    status = RegDeleteTreeW(command.root, command.subkey.c_str());
  }
  if (status != ERROR_SUCCESS) return io.Fail(status);
  io.out << kSuccess;
  return 0;
}

}  // namespace

int RunRegCommand(const RegCommand &command, std::istream &in, std::ostream &out,
                  std::ostream &err) {
  Io io{in, out, err};
  switch (command.operation) {
    case RegOperation::Add:
      return Add(command, io);
    case RegOperation::Query:
      return Query(command, io);
    case RegOperation::Delete:
      return Delete(command, io);
    // Reached for a help switch, which the parser accepts as a valid command: the usage goes to
    // out and the exit code is 0.
    case RegOperation::Help:
      break;
  }
  out << kRegUsage;
  return 0;
}

}  // namespace winplatform
