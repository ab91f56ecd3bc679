// CEtwProvider: the diagnostics channel's event-trace provider. The entry
// points of "advapi32.dll" are looked up at run time on the first
// registration; the module never links that library.
#pragma once

#include <atomic>

#include "platform/eventtrace/evntprov.h"
#include "platform/types/wintypes.h"

class CEtwProvider {
 public:
  constexpr CEtwProvider() = default;
  // Shuts down.
  ~CEtwProvider();
  CEtwProvider(const CEtwProvider &) = delete;
  CEtwProvider &operator=(const CEtwProvider &) = delete;

  // Loads the library once and registers the provider anew, releasing the
  // registration held until now. True when EventRegister was there to call.
  bool Register(const GUID &providerId);
  // One string event with the held handle; dropped when EventWriteString is
  // absent. Callable from any thread.
  void WriteString(UCHAR level, ULONGLONG keyword, PCWSTR text) const;

  // Unregisters the held handle, then unloads the library, as at the
  // module's unload; a later Register loads it again.
  void Shutdown();

  bool IsLoaded() const { return m_hAdvapi != nullptr; }
  REGHANDLE RegHandle() const { return m_hRegHandle.load(std::memory_order_acquire); }

 private:
  void LoadEntryPoints();
  void Unregister();
  void Unload();

  // Written on the registering thread only; the two fields that prints on
  // other threads read are atomic. A print that races a new registration may
  // still use the handle just released: the library refuses that one event.
  std::atomic<REGHANDLE> m_hRegHandle{0};
  HMODULE m_hAdvapi = nullptr;
  std::atomic<PFN_EventWriteString> m_pfnEventWriteString{nullptr};
  PFN_EventRegister m_pfnEventRegister = nullptr;
  PFN_EventUnregister m_pfnEventUnregister = nullptr;
};
