// The table of event providers registered in this process, by handle.
#include "platform/eventtrace/registration_table.h"

namespace {

// Made on first use and freed only when this library is unloaded: by
// FreeLibrary, or at process end by the loader's finalisers, which run after
// every static destructor, so providers may still write or unregister from
// static destructors of other libraries while the process exits.
RegistrationTable *g_table = nullptr;
std::once_flag g_tableMade;

__attribute__((destructor)) void FreeTable() {
  delete g_table;
  g_table = nullptr;
}

}  // namespace

RegistrationTable &RegistrationTable::Instance() {
  std::call_once(g_tableMade, [] { g_table = new RegistrationTable; });
  return *g_table;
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
