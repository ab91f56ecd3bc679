// Class objects registered in the process with CoRegisterClassObject.
#pragma once

#include <memory>

#include "platform/com/objbase.h"

namespace winplatform {

// One registration; it holds a reference to the class object, released when
// the last holder of the registration lets it go.
struct ClassRegistration {
  ClassRegistration(REFCLSID clsid, IUnknown *object, DWORD flags, DWORD cookie);
  ~ClassRegistration();
  ClassRegistration(const ClassRegistration &) = delete;
  ClassRegistration &operator=(const ClassRegistration &) = delete;

  const CLSID clsid;
  IUnknown *const object;
  const DWORD flags;
  const DWORD cookie;
  bool used = false;  // a REGCLS_SINGLEUSE registration serves one request
};

// The registration serving clsid, or null. It stays valid while held, even if
// the class is revoked meanwhile.
std::shared_ptr<ClassRegistration> FindRegisteredClass(REFCLSID clsid);

}  // namespace winplatform
