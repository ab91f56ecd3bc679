/*
 * Generates the probes of the "scrivant_etw" provider and defines its
 * tracepoints, once, inside the event-trace library. Built as C on purpose:
 * as C++ the probes would be registered by a static object whose destructor
 * runs, at process exit, before the static objects of the module that loaded
 * this library, so the module's last event (its provider's unregistration)
 * would be lost. C destructors run after those.
 */
#define LTTNG_UST_TRACEPOINT_CREATE_PROBES
#define LTTNG_UST_TRACEPOINT_DEFINE
#include "platform/eventtrace/scrivant_etw_tracepoints.h"
