// Event Tracing for Windows entry points over LTTng-UST: a registration,
// an unregistration and every string written become events of the
// tracepoint provider "scrivant_etw". Enable callbacks are not supported:
// they are accepted and never called, as for a session that never enables
// the provider.
#include "platform/eventtrace/evntprov.h"

#include <algorithm>

#include "platform/eventtrace/registration_table.h"
#include "platform/eventtrace/scrivant_etw_tracepoints.h"
#include "platform/text/guid_format.h"
#include "platform/text/utf8.h"

namespace {

GuidText GuidRegistryText(const GUID &guid) {
  const std::string text = winplatform::WideToUtf8(GuidToString(guid));
  GuidText out{};
  std::copy_n(text.begin(), std::min(text.size(), out.size() - 1), out.begin());
  return out;
}

}  // namespace

extern "C" ULONG EventRegister(LPCGUID ProviderId, PENABLECALLBACK, PVOID, PREGHANDLE RegHandle) {
  if (!ProviderId || !RegHandle) return ERROR_INVALID_PARAMETER;
  const GuidText guid = GuidRegistryText(*ProviderId);
  const REGHANDLE handle = RegistrationTable::Instance().Add(guid);
  *RegHandle = handle;
  lttng_ust_tracepoint(scrivant_etw, register, guid.data(), handle);
  return ERROR_SUCCESS;
}

extern "C" ULONG EventWriteString(REGHANDLE RegHandle, UCHAR Level, ULONGLONG Keyword,
                                  PCWSTR String) {
  GuidText guid;
  if (!RegistrationTable::Instance().Find(RegHandle, &guid)) return ERROR_INVALID_HANDLE;
  if (!String) return ERROR_INVALID_PARAMETER;
  const std::string message = winplatform::WideToUtf8(String);
  lttng_ust_tracepoint(scrivant_etw, string, guid.data(), RegHandle, Level, Keyword,
                       message.c_str());
  return ERROR_SUCCESS;
}

extern "C" ULONG EventUnregister(REGHANDLE RegHandle) {
  if (!RegistrationTable::Instance().Remove(RegHandle)) return ERROR_INVALID_HANDLE;
  lttng_ust_tracepoint(scrivant_etw, unregister, RegHandle);
  return ERROR_SUCCESS;
}
