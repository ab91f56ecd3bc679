// Registering with the event-trace library found at run time and writing the channel's events.
#include "diag/etw_provider.h"

#include "platform/libraries/libloaderapi.h"

namespace {

// A missing export comes back as a null pointer, so each caller tests the pointer before calling
// through it.
template <typename Fn>
Fn EntryPoint(HMODULE library, const char *name) {
  return reinterpret_cast<Fn>(GetProcAddress(library, name));
}

}  // namespace

CEtwProvider::~CEtwProvider() { Shutdown(); }

// The order matters: Unregister calls through an entry point that Unload clears along with the
// library.
void CEtwProvider::Shutdown() {
  Unregister();
  Unload();
}

bool CEtwProvider::Register(const GUID &providerId) {
  if (!m_hAdvapi) LoadEntryPoints();
  // The library can be loaded yet lack EventRegister; then this returns false while IsLoaded stays
  // true.
  if (!m_pfnEventRegister) return false;
  // Each registration replaces the previous one, which would otherwise stay
  // registered until the process ends.
  Unregister();
  // Starts at 0, the value Unregister reads as nothing held, so a call that sets no handle leaves
  // nothing to release.
  REGHANDLE handle = 0;
  m_pfnEventRegister(&providerId, nullptr, nullptr, &handle);  // status not examined
  m_hRegHandle.store(handle, std::memory_order_release);
  return true;
}

void CEtwProvider::WriteString(UCHAR level, ULONGLONG keyword, PCWSTR text) const {
  // Loaded once, so the test and the call use the same pointer value.
  const PFN_EventWriteString write = m_pfnEventWriteString.load(std::memory_order_acquire);
  if (write) write(RegHandle(), level, keyword, text);
}

void CEtwProvider::LoadEntryPoints() {
  m_hAdvapi = LoadLibraryA("advapi32.dll");
  if (!m_hAdvapi) return;
  m_pfnEventWriteString.store(EntryPoint<PFN_EventWriteString>(m_hAdvapi, "EventWriteString"),
                              std::memory_order_release);
  m_pfnEventRegister = EntryPoint<PFN_EventRegister>(m_hAdvapi, "EventRegister");
  m_pfnEventUnregister = EntryPoint<PFN_EventUnregister>(m_hAdvapi, "EventUnregister");
}

void CEtwProvider::Unregister() {
  const REGHANDLE handle = RegHandle();
  if (handle == 0) return;
  if (m_pfnEventUnregister) m_pfnEventUnregister(handle);
  m_hRegHandle.store(0, std::memory_order_release);
}

void CEtwProvider::Unload() {
  // After an explicit Shutdown the destructor comes here again and must not free the library
  // twice.
  if (!m_hAdvapi) return;
  FreeLibrary(m_hAdvapi);
  m_hAdvapi = nullptr;
  m_pfnEventWriteString.store(nullptr, std::memory_order_release);
  m_pfnEventRegister = nullptr;
  m_pfnEventUnregister = nullptr;
}
