// Logging stand-ins for LoadLibraryA, GetProcAddress and FreeLibrary, defined
// in the test executable. The channel is linked statically into the test, so
// its calls bind to these; each forwards to the platform's function. The
// event-trace entry points that GetProcAddress hands out are wrapped as well,
// so every load, registration, write and unload is logged in call order.
#pragma once

#include <string>
#include <vector>

#include "platform/eventtrace/evntprov.h"

struct WrittenString {
  REGHANDLE handle;
  UCHAR level;
  ULONGLONG keyword;
  std::wstring text;
  ULONG status;
};

// Entries such as "LoadLibraryA(advapi32.dll)", "EventRegister({GUID}) = 1",
// "EventWriteString(1)", "EventUnregister(1)", "FreeLibrary(advapi32.dll)".
const std::vector<std::string> &CallLog();
const std::vector<WrittenString> &WrittenStrings();
void ClearCallLog();
// While on, LoadLibraryA fails without asking the platform.
void FailLibraryLoads(bool fail);
// GetProcAddress answers null for these entry points from now on, as for a
// library that lacks them.
void HideEntryPoints(const std::vector<std::string> &names);
