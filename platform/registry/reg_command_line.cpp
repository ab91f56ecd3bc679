// Parsing the reg tool's command line.
#include "platform/registry/reg_command_line.h"

#include "platform/registry/registry_tree.h"
#include "platform/text/text_compare.h"
#include "platform/text/utf8.h"

namespace winplatform {

// Turns the words after the program name into a RegCommand, or into a message saying why it
// cannot. ParseRegCommandLine looks for a help switch first, then settles the operation, then the
// key through ParseKey, and leaves the rest to ParseSwitches, which needs the operation already
// set to know what is allowed. The steps write straight into the caller's command, so after a
// false return it may be half filled and only the message counts. Words and names are matched
// through small tables without regard to case.
const char kRegUsage[] =
    "Usage:\n"
    "  reg add KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD] [/d DATA] [/f]\n"
    "  reg query KEY [/v NAME | /ve]\n"
    "  reg delete KEY [/v NAME | /ve] [/f]\n"
    "\n"
    "  KEY    ROOT\\SubKey, ROOT one of HKLM, HKCU, HKCR or their long forms\n"
    "         HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT\n"
    "  /v     the value NAME under KEY\n"
    "  /ve    the default value of KEY\n"
    "  /t     the type of the value added (REG_SZ when not given)\n"
    "  /d     the data added: text, or for REG_DWORD a number, decimal or 0x hex\n"
    "  /f     overwrite or delete without asking\n"
    "\n"
    "The registry file is $SCRIVANT_REGISTRY_FILE, by default\n"
    "/etc/scrivant/registry.reg.\n";

namespace {

struct OperationName {
  const wchar_t *name;
  RegOperation operation;
};
const OperationName kOperations[] = {{L"add", RegOperation::Add},
                                     {L"query", RegOperation::Query},
                                     {L"delete", RegOperation::Delete}};

struct TypeName {
  const wchar_t *name;
  DWORD type;
};
const TypeName kTypes[] = {{L"REG_SZ", REG_SZ}, {L"REG_DWORD", REG_DWORD}};

// A switch: /x or -x, any case.
bool IsSwitch(const std::wstring &argument, const wchar_t *name) {
  // A lone "/" or "-" is no switch; "-VE" matches the name "ve".
  return argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-') &&
         EqualsIgnoreCase(std::wstring_view(argument).substr(1), name);
}

bool IsHelp(const std::wstring &argument) { return IsSwitch(argument, L"?"); }

bool ParseKey(const std::wstring &key, RegCommand *command) {
  // With no backslash the whole key is the root name. For HKLM\Software\X the slash is at 4, so
  // the root is HKLM and the subkey Software\X.
  size_t slash = std::min(key.find(L'\\'), key.size());
  const RootKeyName *root = FindRootKeyName(std::wstring_view(key).substr(0, slash), true);
  if (root == nullptr) return false;
  command->root = root->handle;
  command->subkey = slash < key.size() ? key.substr(slash + 1) : L"";
  // The name comes from the root table, not from what was typed, so output shows one spelling of
  // each root.
  command->keyName = root->name;
  if (!command->subkey.empty()) command->keyName += L"\\" + command->subkey;
  return true;
}

// Which switches each operation takes.
bool Allows(RegOperation operation, const std::wstring &argument) {
  if (IsSwitch(argument, L"v") || IsSwitch(argument, L"ve")) return true;
  if (IsSwitch(argument, L"f")) return operation != RegOperation::Query;
  // Also the answer for words that are no switch at all: they match nothing and are refused.
  return operation == RegOperation::Add && (IsSwitch(argument, L"t") || IsSwitch(argument, L"d"));
}

// The switches after KEY.
bool ParseSwitches(const std::vector<std::wstring> &arguments, RegCommand *command,
                   std::string *error) {
  // Words 0 and 1 are the operation and the key.
  for (size_t i = 2; i < arguments.size(); ++i) {
    const std::wstring &argument = arguments[i];
    bool takesOperand =
        IsSwitch(argument, L"v") || IsSwitch(argument, L"t") || IsSwitch(argument, L"d");
    if (!Allows(command->operation, argument)) {
      *error = "Invalid syntax: unexpected '" + WideToUtf8(argument) + "'.";
      return false;
    }
    // Checked before any ++i below reads the operand.
    if (takesOperand && i + 1 == arguments.size()) {
      *error = "Invalid syntax: " + WideToUtf8(argument) + " needs an operand.";
      return false;
    }
    // Tests whether the optional is set, not its text, so /v after /ve is caught although /ve
    // stores an empty name.
    if (command->valueName && (IsSwitch(argument, L"v") || IsSwitch(argument, L"ve"))) {
      *error = "Invalid syntax: give /v or /ve once.";
      return false;
    }
    if (IsSwitch(argument, L"v")) {
      command->valueName = arguments[++i];
    } else if (IsSwitch(argument, L"ve")) {
      command->valueName = L"";
    } else if (IsSwitch(argument, L"d")) {
      // The next word is taken as it stands, so "/d /f" stores the text "/f" and does not set
      // force.
      command->data = arguments[++i];
    } else if (IsSwitch(argument, L"f")) {
      command->force = true;
    } else {  // /t
      // Allows has refused everything else, so only /t gets here.
      const std::wstring &typeName = arguments[++i];
      const TypeName *type = nullptr;
      for (const TypeName &known : kTypes)
        if (EqualsIgnoreCase(typeName, known.name)) type = &known;
      if (type == nullptr) {
        *error = "Unsupported type '" + WideToUtf8(typeName) + "': use REG_SZ or REG_DWORD.";
        return false;
      }
      command->type = type->type;
    }
  }
  return true;
}

}  // namespace

bool ParseRegCommandLine(const std::vector<std::wstring> &arguments, RegCommand *command,
                         std::string *error) {
  *command = RegCommand{};
  // Help wins over any mistake elsewhere in the line; the command just reset still says Help.
  for (const std::wstring &argument : arguments)
    if (IsHelp(argument)) return true;
  if (arguments.empty()) {
    *error = "Invalid syntax: no operation given.";
    return false;
  }
  for (const OperationName &known : kOperations)
    if (EqualsIgnoreCase(arguments[0], known.name)) command->operation = known.operation;
  // No table entry maps to Help, so finding it here means that no name matched.
  if (command->operation == RegOperation::Help) {
    *error = "Invalid operation '" + WideToUtf8(arguments[0]) + "'.";
    return false;
  }
  if (arguments.size() < 2 || !ParseKey(arguments[1], command)) {
    *error = arguments.size() < 2 ? "Invalid syntax: no key given."
                                  : "Invalid key name '" + WideToUtf8(arguments[1]) + "'.";
    return false;
  }
  return ParseSwitches(arguments, command, error);
}

}  // namespace winplatform
