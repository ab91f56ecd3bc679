#include "platform/eventtrace/registration_table.h"

RegistrationTable &RegistrationTable::Instance() {
  // Never destroyed: providers may write or unregister from static
  // destructors of other libraries while the process exits.
  static RegistrationTable *table = new RegistrationTable;
  return *table;
}

REGHANDLE RegistrationTable::Add(const GuidText &guid) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const REGHANDLE handle = m_nextHandle++;
  m_guids.emplace(handle, guid);
  return handle;
}

bool RegistrationTable::Find(REGHANDLE handle, GuidText *guid) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_guids.find(handle);
  if (it == m_guids.end()) return false;
  *guid = it->second;
  return true;
}

bool RegistrationTable::Remove(REGHANDLE handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_guids.erase(handle) != 0;
}
