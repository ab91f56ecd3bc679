// The logging stand-ins for the library loader that the channel tests link.
#include "tests/diag/library_call_log.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/libraries/libloaderapi.h"
#include "platform/text/guid_format.h"

namespace {

// Replaces the three library loader functions for the test executable and records each call before
// or after passing it to the platform. All state sits in one process-wide object: the entries, the
// written strings, the two failure settings, and the real entry points that the wrappers call. A
// wrapper can only run after GetProcAddress has stored its real function, because that lookup is
// what hands the wrapper out.
struct Log {
  std::vector<std::string> calls;
  std::vector<WrittenString> strings;
  std::map<HMODULE, std::string> libraryNames;
  bool failLoads = false;
  std::vector<std::string> hiddenEntryPoints;
  PFN_EventRegister eventRegister = nullptr;
  PFN_EventWriteString eventWriteString = nullptr;
  PFN_EventUnregister eventUnregister = nullptr;
};

// Never destroyed: the channel's provider unregisters and unloads through
// these functions while static objects are destroyed at exit.
Log &TheLog() {
  static Log *log = new Log;
  return *log;
}

// The platform's definition of a function that this executable replaces.
template <typename Fn>
Fn Platform(const char *name) {
  // RTLD_NEXT searches the objects loaded after this one. An ordinary lookup could find the
  // replacement itself and recurse without end.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Cuts each wide character to one char, which is enough for the ASCII text of a GUID.
std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

ULONG LoggedEventRegister(LPCGUID id, PENABLECALLBACK callback, PVOID context, PREGHANDLE handle) {
  // The real call goes first because the entry includes the handle it fills in. Both id and handle
  // must be non-null, as the entry reads through them.
  const ULONG status = TheLog().eventRegister(id, callback, context, handle);
  TheLog().calls.push_back("EventRegister(" + Narrow(GuidToString(*id)) +
                           ") = " + std::to_string(*handle));
  return status;
}

ULONG LoggedEventWriteString(REGHANDLE handle, UCHAR level, ULONGLONG keyword, PCWSTR text) {
  const ULONG status = TheLog().eventWriteString(handle, level, keyword, text);
  TheLog().calls.push_back("EventWriteString(" + std::to_string(handle) + ")");
  TheLog().strings.push_back({handle, level, keyword, text, status});
  return status;
}

ULONG LoggedEventUnregister(REGHANDLE handle) {
  TheLog().calls.push_back("EventUnregister(" + std::to_string(handle) + ")");
  return TheLog().eventUnregister(handle);
}

// Keeps the real entry point and hands out its logging wrapper.
template <typename Fn>
FARPROC Wrap(FARPROC real, Fn *slot, Fn wrapper) {
  *slot = reinterpret_cast<Fn>(real);
  // A missing entry point stays null, so the caller sees the same gap it would see without the
  // wrapper.
  return real ? reinterpret_cast<FARPROC>(wrapper) : nullptr;
}

}  // namespace

// Returns the live list, not a copy: ClearCallLog also empties what a held reference shows.
const std::vector<std::string> &CallLog() { return TheLog().calls; }
const std::vector<WrittenString> &WrittenStrings() { return TheLog().strings; }
void ClearCallLog() {
  TheLog().calls.clear();
  TheLog().strings.clear();
}
void FailLibraryLoads(bool fail) { TheLog().failLoads = fail; }
void HideEntryPoints(const std::vector<std::string> &names) { TheLog().hiddenEntryPoints = names; }

extern "C" HMODULE LoadLibraryA(LPCSTR name) {
  TheLog().calls.push_back(std::string("LoadLibraryA(") + name + ")");
  if (TheLog().failLoads) return nullptr;
  const HMODULE module = Platform<HMODULE (*)(LPCSTR)>("LoadLibraryA")(name);
  // Remembered because FreeLibrary receives only the module handle, while its log entry shows the
  // name.
  if (module) TheLog().libraryNames[module] = name;
  return module;
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  Log &log = TheLog();
  const std::vector<std::string> &hidden = log.hiddenEntryPoints;
  // Checked before the platform is asked, so a hidden name leaves the stored real function as it
  // was.
  if (std::find(hidden.begin(), hidden.end(), name) != hidden.end()) return nullptr;
  const FARPROC real = Platform<FARPROC (*)(HMODULE, LPCSTR)>("GetProcAddress")(module, name);
  if (std::strcmp(name, "EventRegister") == 0)
    return Wrap(real, &log.eventRegister, &LoggedEventRegister);
  if (std::strcmp(name, "EventWriteString") == 0)
    return Wrap(real, &log.eventWriteString, &LoggedEventWriteString);
  if (std::strcmp(name, "EventUnregister") == 0)
    return Wrap(real, &log.eventUnregister, &LoggedEventUnregister);
  return real;
}

extern "C" BOOL FreeLibrary(HMODULE module) {
  TheLog().calls.push_back("FreeLibrary(" + TheLog().libraryNames[module] + ")");
  return Platform<BOOL (*)(HMODULE)>("FreeLibrary")(module);
}
