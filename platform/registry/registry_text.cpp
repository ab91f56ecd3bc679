// Parsing and writing the .reg text of the registry file.
#include "platform/registry/registry_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/text_compare.h"
#include "platform/text/utf8.h"

namespace winplatform {
namespace {

// Turns .reg text into a RegistryTree and back. Parsing widens the whole text, then goes line by
// line: a section line finds or creates a key, and the value lines after it go into that key until
// the next section. One malformed line rejects the whole text. Formatting walks the keys below
// each root and writes the same syntax, in the order the tree holds them.
constexpr std::wstring_view kHeader = L"Windows Registry Editor Version 5.00";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::wstring_view kDwordPrefix = L"dword:";
constexpr std::wstring_view kBlanks = L" \t";

std::wstring_view Trim(std::wstring_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Reads a quoted string with the escapes \\ and \" from the front of *rest.
bool ReadQuoted(std::wstring_view *rest, std::wstring *out) {
  // On success *rest starts just past the closing quote, so the caller can check what follows. On
  // failure *out may already hold part of the string.
  if (rest->empty() || rest->front() != L'"') return false;
  for (size_t i = 1; i < rest->size(); ++i) {
    wchar_t c = (*rest)[i];
    if (c == L'"') {
      rest->remove_prefix(i + 1);
      return true;
    }
    if (c == L'\\') {
      // Steps onto the escaped character, so an escaped quote does not end the string. A backslash
      // before any other character, or at the end of the line, is malformed.
      if (++i == rest->size() || ((*rest)[i] != L'\\' && (*rest)[i] != L'"')) return false;
      c = (*rest)[i];
    }
    out->push_back(c);
  }
  return false;
}

bool ReadHexDword(std::wstring_view digits, DWORD *out) {
  // Eight digits fill a DWORD exactly, so the sum below cannot overflow. Fewer are accepted: 1f
  // gives 1 * 16 + 15 = 31.
  if (digits.empty() || digits.size() > 8) return false;
  DWORD value = 0;
  for (wchar_t c : digits) {
    int digit = (c >= L'0' && c <= L'9')   ? c - L'0'
                : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                                           : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<DWORD>(digit);
  }
  *out = value;
  return true;
}

// The right-hand side of a value line: "text" or dword:XXXXXXXX.
bool ReadData(std::wstring_view data, RegistryValue *value) {
  if (!data.empty() && data.front() == L'"') {
    value->type = REG_SZ;
    // ReadQuoted has moved data past the closing quote, so anything left over, as in "a"b, makes
    // the line malformed.
    return ReadQuoted(&data, &value->text) && data.empty();
  }
  value->type = REG_DWORD;
  // The size must be greater, not equal: dword: without digits is malformed.
  return data.size() > kDwordPrefix.size() &&
         EqualsIgnoreCase(data.substr(0, kDwordPrefix.size()), kDwordPrefix) &&
         ReadHexDword(data.substr(kDwordPrefix.size()), &value->number);
}

bool ReadValueLine(std::wstring_view line, RegistryTree *tree, KeyId key) {
  RegistryValue value;
  // The line is never empty here, since ParseRegistryText skips empty ones. After @ the name stays
  // empty, which means the default value.
  if (line.front() == L'@')
    line.remove_prefix(1);
  else if (!ReadQuoted(&line, &value.name) || !IsHoldableValueName(value.name))
    return false;
  line = Trim(line);
  if (line.empty() || line.front() != L'=') return false;
  if (!ReadData(Trim(line.substr(1)), &value)) return false;
  // A name repeated in the same key replaces the earlier data instead of failing.
  tree->SetValue(key, std::move(value));
  return true;
}

// [ROOT\name\name]: the key, created in the tree; kNoKey when the line is
// malformed or names a key past the registry's limits.
KeyId ReadSectionLine(std::wstring_view line, RegistryTree *tree) {
  if (line.size() < 2 || line.back() != L']') return kNoKey;
  std::wstring_view path = line.substr(1, line.size() - 2);
  size_t rootEnd = std::min(path.find(L'\\'), path.size());
  // With false only the long root names match, so [HKLM\A] is malformed in the file.
  const RootKeyName *root = FindRootKeyName(path.substr(0, rootEnd), false);
  if (root == nullptr) return kNoKey;
  KeyPath keyPath{root->root, {}};
  if (rootEnd < path.size()) {
    std::wstring_view names = path.substr(rootEnd + 1);
    // Every name must be there: no empty ones between the backslashes.
    size_t backslashes = std::count(names.begin(), names.end(), L'\\');
    // n backslashes separate n + 1 names, so 512 of them would mean 513 names, one past
    // kDeepestKey. Checking here avoids building a long list only to refuse it.
    if (backslashes >= kDeepestKey) return kNoKey;
    AppendSubkeyPath(names, &keyPath);
    // AppendSubkeyPath drops empty segments, so two backslashes in a row between A and B give 2
    // names where 3 are expected.
    if (keyPath.names.size() != backslashes + 1) return kNoKey;
  }
  if (!IsHoldableKeyPath(keyPath)) return kNoKey;
  // Not looked at: a section that names an existing key again simply adds to that key.
  bool created;
  return tree->Create(keyPath, &created);
}

void AppendQuoted(std::wstring_view text, std::wstring *out) {
  out->push_back(L'"');
  for (wchar_t c : text) {
    // Escapes just the two characters that ReadQuoted unescapes, so the string reads back the
    // same.
    if (c == L'\\' || c == L'"') out->push_back(L'\\');
    out->push_back(c);
  }
  out->push_back(L'"');
}

void AppendValueLine(const RegistryValue &value, std::wstring *out) {
  if (value.name.empty())
    out->push_back(L'@');
  else
    AppendQuoted(value.name, out);
  out->push_back(L'=');
  if (value.type == REG_SZ) {
    AppendQuoted(value.text, out);
  } else {
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%08x", static_cast<unsigned>(value.number));
    out->append(kDwordPrefix).append(digits);
  }
  out->push_back(L'\n');
}

// A section for every key below root (and root's own when it holds
// values), parents before their subkeys, walked without recursion.
void AppendKeys(const RegistryTree &tree, KeyId root, std::wstring *out) {
  struct Visit {
    KeyId key;
    size_t parentPathLength;  // of path, before this key's name is appended
  };
  std::wstring path;
  std::vector<Visit> pending{{root, 0}};
  while (!pending.empty()) {
    const Visit visit = pending.back();
    pending.pop_back();
    // path still holds the key visited last. Cutting it to the parent's length leaves the parent's
    // path: after HKEY_CURRENT_USER\A\B, the sibling C cuts 21 characters to 19 and appends \C.
    path.resize(visit.parentPathLength);
    if (visit.key != root) path.push_back(L'\\');
    path.append(tree.Name(visit.key));
    const std::vector<RegistryValue> &values = tree.Values(visit.key);
    if (visit.key != root || !values.empty()) {
      out->append(L"[").append(path).append(L"]\n");
      for (const RegistryValue &value : values) AppendValueLine(value, out);
      out->push_back(L'\n');
    }
    const std::vector<KeyId> &subkeys = tree.Subkeys(visit.key);
    // Pushed in reverse because the stack hands out the last one first; subkeys are then written
    // in the tree's order.
    for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it)
      pending.push_back(Visit{*it, path.size()});
  }
}

}  // namespace

bool ParseRegistryText(std::string_view text, RegistryTree *tree) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  // A NUL is no character of a text file; a value holding one could not be
  // handed out as the text it is.
  std::wstring wide;
  if (!Utf8ToWide(text, &wide) || wide.find(L'\0') != std::wstring::npos) return false;
  bool headerSeen = false;
  bool blankOnly = true;
  KeyId section = kNoKey;
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    // A last line without a newline makes find return npos; the two min calls keep the line and
    // the step past it within the text.
    size_t end = std::min(rest.find(L'\n'), rest.size());
    std::wstring_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty()) continue;
    blankOnly = false;
    // Tested before comments and sections, so even a ';' line ahead of the header is malformed.
    // The header's case must match exactly.
    if (!headerSeen) {
      if (line != kHeader) return false;
      headerSeen = true;
    } else if (line.front() == L';') {
      continue;
    } else if (line.front() == L'[') {
      // section stays kNoKey until the first section line, so a value line before any section is
      // refused below.
      if ((section = ReadSectionLine(line, tree)) == kNoKey) return false;
    } else if (section == kNoKey || !ReadValueLine(line, tree, section)) {
      return false;
    }
  }
  return headerSeen || blankOnly;
}

std::string FormatRegistryText(const RegistryTree &tree) {
  std::wstring text(kHeader);
  text.append(L"\n\n");
  for (const RootKeyName &root : kRootKeyNames)
    AppendKeys(tree, RegistryTree::Root(root.root), &text);
  return WideToUtf8(text);
}

bool IsStorableText(std::wstring_view text) {
  // The parser splits lines at \n before it looks at quotes, and there is no escape for a line
  // break, so such a text could not be read back.
  return text.find_first_of(L"\r\n") == std::wstring_view::npos;
}

}  // namespace winplatform
