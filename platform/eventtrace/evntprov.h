// Event tracing entry points of "advapi32.dll". The stand-in library
// (libadvapi32.so) writes the events as LTTng-UST tracepoints of the provider
// "scrivant_etw". Callers resolve these at run time with GetProcAddress.
#pragma once

#include "platform/types/wintypes.h"

using REGHANDLE = ULONGLONG;
using PREGHANDLE = REGHANDLE *;

struct EVENT_FILTER_DESCRIPTOR;
using PENABLECALLBACK = void (*)(LPCGUID SourceId, ULONG IsEnabled, UCHAR Level,
                                 ULONGLONG MatchAnyKeyword, ULONGLONG MatchAllKeyword,
                                 EVENT_FILTER_DESCRIPTOR *FilterData, PVOID CallbackContext);

using PFN_EventRegister = ULONG (*)(LPCGUID ProviderId, PENABLECALLBACK EnableCallback,
                                    PVOID CallbackContext, PREGHANDLE RegHandle);
using PFN_EventWriteString = ULONG (*)(REGHANDLE RegHandle, UCHAR Level, ULONGLONG Keyword,
                                       PCWSTR String);
using PFN_EventUnregister = ULONG (*)(REGHANDLE RegHandle);

extern "C" {
ULONG EventRegister(LPCGUID ProviderId, PENABLECALLBACK EnableCallback, PVOID CallbackContext,
                    PREGHANDLE RegHandle);
ULONG EventWriteString(REGHANDLE RegHandle, UCHAR Level, ULONGLONG Keyword, PCWSTR String);
ULONG EventUnregister(REGHANDLE RegHandle);
}
