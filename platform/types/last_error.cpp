// GetLastError/SetLastError: a per-thread error code, as on Windows.
#include "platform/types/wintypes.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

extern "C" DWORD GetLastError() { return t_lastError; }
extern "C" void SetLastError(DWORD error) { t_lastError = error; }

// {00000000-0000-0000-C000-000000000046}
extern "C" const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
