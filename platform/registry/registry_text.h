// The registry file's text: the .reg export format, UTF-8.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SoftWare\Vandrel\Tintara6]
//   "DumpMsg"=dword:00000001
//   "Name"="text with \\ and \""
//   @="the default value"
//
// An optional UTF-8 byte-order mark, blank lines and ';' comment lines are
// allowed; the header must be the first line that is not blank. A text with
// no line but blank ones (an empty file) is an empty registry; one with a NUL
// byte, or with a key or value name past the registry's limits (see
// registry_tree.h), is malformed.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/registry_tree.h"

namespace winplatform {

// Fills *tree (which starts empty) from text; false when the text is
// malformed in any way, leaving *tree unspecified.
bool ParseRegistryText(std::string_view text, RegistryTree *tree);

// The text that ParseRegistryText reads back as the same tree.
std::string FormatRegistryText(const RegistryTree &tree);

// Whether a name or text can be written to the file (no line breaks).
bool IsStorableText(std::wstring_view text);

}  // namespace winplatform
