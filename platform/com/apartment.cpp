// CoInitializeEx, CoInitialize and CoUninitialize: a per-thread count of
// apartment entries. Every apartment here is in-process and the concurrency
// model is not enforced: all calls are direct.
#include "platform/com/apartment.h"

#include "platform/com/objbase.h"

namespace {
thread_local unsigned t_apartmentDepth = 0;
}

namespace winplatform {
bool InApartment() { return t_apartmentDepth > 0; }
}  // namespace winplatform

extern "C" HRESULT CoInitializeEx(void *pvReserved, DWORD) {
  if (pvReserved != nullptr) return E_INVALIDARG;
  return t_apartmentDepth++ == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT CoInitialize(void *pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

extern "C" void CoUninitialize() {
  if (t_apartmentDepth > 0) --t_apartmentDepth;
}
