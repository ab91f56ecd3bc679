// The event providers registered in this process, by registration handle.
#pragma once

#include <array>
#include <mutex>
#include <unordered_map>

#include "platform/eventtrace/evntprov.h"

// A provider GUID in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
using GuidText = std::array<char, 39>;

// Maps each live handle to its provider's GUID. Handles are nonzero and never
// handed out twice in one process. Safe to use from any thread.
class RegistrationTable {
 public:
  static RegistrationTable &Instance();

  REGHANDLE Add(const GuidText &guid);
  bool Find(REGHANDLE handle, GuidText *guid) const;
  bool Remove(REGHANDLE handle);

 private:
  mutable std::mutex m_mutex;
  REGHANDLE m_nextHandle = 1;
  std::unordered_map<REGHANDLE, GuidText> m_guids;
};
