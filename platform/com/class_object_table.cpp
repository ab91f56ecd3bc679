// CoRegisterClassObject and CoRevokeClassObject over a process-wide table.
// Class objects are AddRef'ed and Release'd outside the table's lock, so a
// class object may call back into COM from either.
#include "platform/com/class_object_table.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace winplatform {
namespace {

struct ClassTable {
  std::mutex mutex;
  std::vector<std::shared_ptr<ClassRegistration>> registrations;
  std::atomic<DWORD> lastCookie{0};
};

// Never destroyed: registrations revoked at process exit still find it.
ClassTable &Table() {
  static ClassTable *table = new ClassTable;
  return *table;
}

}  // namespace

ClassRegistration::ClassRegistration(REFCLSID clsid_, IUnknown *object_, DWORD flags_,
                                     DWORD cookie_)
    : clsid(clsid_), object(object_), flags(flags_), cookie(cookie_) {
  object->AddRef();
}

ClassRegistration::~ClassRegistration() { object->Release(); }

std::shared_ptr<ClassRegistration> FindRegisteredClass(REFCLSID clsid) {
  ClassTable &table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const auto &registration : table.registrations) {
    if (registration->clsid != clsid || registration->used) continue;
    if (registration->flags == REGCLS_SINGLEUSE) registration->used = true;
    return registration;
  }
  return nullptr;
}

}  // namespace winplatform

using winplatform::ClassRegistration;

extern "C" HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown *pUnk, DWORD, DWORD flags,
                                         DWORD *lpdwRegister) {
  if (pUnk == nullptr || lpdwRegister == nullptr) return E_INVALIDARG;
  auto &table = winplatform::Table();
  DWORD cookie = ++table.lastCookie;
  auto registration = std::make_shared<ClassRegistration>(rclsid, pUnk, flags, cookie);
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    table.registrations.push_back(registration);
  }
  *lpdwRegister = cookie;
  return S_OK;
}

extern "C" HRESULT CoRevokeClassObject(DWORD dwRegister) {
  auto &table = winplatform::Table();
  std::shared_ptr<ClassRegistration> revoked;  // released after the lock
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    auto &all = table.registrations;
    for (auto it = all.begin(); it != all.end(); ++it) {
      if ((*it)->cookie != dwRegister) continue;
      revoked = std::move(*it);
      all.erase(it);
      break;
    }
  }
  return revoked ? S_OK : E_INVALIDARG;
}
