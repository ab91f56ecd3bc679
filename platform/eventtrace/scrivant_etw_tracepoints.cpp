// Generates the probes of the "scrivant_etw" provider and defines its
// tracepoints, once, inside the event-trace library.
#define LTTNG_UST_TRACEPOINT_CREATE_PROBES
#define LTTNG_UST_TRACEPOINT_DEFINE
#include "platform/eventtrace/scrivant_etw_tracepoints.h"
