// The LTTng-UST tracepoint provider "scrivant_etw" behind the event-trace
// entry points: one event per registration, per unregistration and per
// string written. Included with LTTNG_UST_TRACEPOINT_CREATE_PROBES by
// scrivant_etw_tracepoints.c to generate the probes.
#undef LTTNG_UST_TRACEPOINT_PROVIDER
#define LTTNG_UST_TRACEPOINT_PROVIDER scrivant_etw

#undef LTTNG_UST_TRACEPOINT_INCLUDE
#define LTTNG_UST_TRACEPOINT_INCLUDE "platform/eventtrace/scrivant_etw_tracepoints.h"

#if !defined(SCRIVANT_ETW_TRACEPOINTS_H) || defined(LTTNG_UST_TRACEPOINT_HEADER_MULTI_READ)
#define SCRIVANT_ETW_TRACEPOINTS_H

#include <lttng/tracepoint.h>
#include <stdint.h>

// guid: the provider GUID in registry form, "{9AD3F8FA-...}", upper case.
LTTNG_UST_TRACEPOINT_EVENT(scrivant_etw, register,
                           LTTNG_UST_TP_ARGS(const char *, guid, uint64_t, handle),
                           LTTNG_UST_TP_FIELDS(lttng_ust_field_string(guid, guid)
                                                   lttng_ust_field_integer(uint64_t, handle,
                                                                           handle)))

LTTNG_UST_TRACEPOINT_EVENT(scrivant_etw, unregister, LTTNG_UST_TP_ARGS(uint64_t, handle),
                           LTTNG_UST_TP_FIELDS(lttng_ust_field_integer(uint64_t, handle, handle)))

// message: the string as UTF-8.
LTTNG_UST_TRACEPOINT_EVENT(
    scrivant_etw, string,
    LTTNG_UST_TP_ARGS(const char *, guid, uint64_t, handle, uint8_t, level, uint64_t, keyword,
                      const char *, message),
    LTTNG_UST_TP_FIELDS(lttng_ust_field_string(guid, guid)
                            lttng_ust_field_integer(uint64_t, handle, handle)
                                lttng_ust_field_integer(uint8_t, level, level)
                                    lttng_ust_field_integer(uint64_t, keyword, keyword)
                                        lttng_ust_field_string(message, message)))

#endif  // SCRIVANT_ETW_TRACEPOINTS_H

#include <lttng/tracepoint-event.h>
