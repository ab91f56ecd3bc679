// GUIDs as registry text: "{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}".
#pragma once

#include <string>

#include "platform/types/wintypes.h"

// Upper-case registry form with braces.
std::wstring GuidToString(REFGUID guid);
// Accepts the registry form, with or without braces, in either case.
bool GuidFromString(const std::wstring &text, GUID *guid);
