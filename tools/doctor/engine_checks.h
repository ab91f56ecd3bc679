// The steps by which a Scrivant gets its draw engine, each checked as
// CoCreateInstance takes it: the registry file, the engine's class in it,
// the library it names, loading that library, its class object, and the
// calling thread's COM apartment. Each check prints its step and returns
// false, after saying what to do, when the step fails.
#pragma once

#include <string>

#include "platform/com/objbase.h"
#include "tools/doctor/doctor_report.h"

namespace doctor {

struct Findings {
  // Where this program's own tree lies (a build tree, or PREFIX/lib/scrivant
  // of an install): its bin/, lib/ and, in a build tree, registry.reg.
  std::string ownRoot;
  std::string registryPath;
  std::string library;  // the engine library's path as it is loaded
  void *handle = nullptr;
  LPFNGETCLASSOBJECT getClassObject = nullptr;
};

bool CheckRegistryFile(Report &report, Findings &found);
bool CheckEngineClass(Report &report, Findings &found);
bool CheckLibraryFile(Report &report, Findings &found);
bool CheckLibraryLoads(Report &report, Findings &found);
bool CheckClassObject(Report &report, Findings &found);
bool CheckApartment(Report &report, Findings &found);

}  // namespace doctor
