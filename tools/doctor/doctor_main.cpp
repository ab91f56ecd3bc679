// scrivant-doctor: says why a Scrivant object gets no draw engine, so that
// its calls answer E_FAIL (-2147467259), by taking each step that the
// object's CoCreateInstance takes with the same registry file
// (SCRIVANT_REGISTRY_FILE) and stopping at the first that fails.
// Exit status 0 when every step works, 1 when one fails, 2 for a bad
// command line.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/doctor/engine_checks.h"

namespace {

const char kUsage[] =
    "usage: scrivant-doctor\n"
    "Explains step by step why a Scrivant object would get no draw engine, so that\n"
    "its calls answer E_FAIL (-2147467259): which registry file is read\n"
    "(SCRIVANT_REGISTRY_FILE, else /etc/scrivant/registry.reg), whether the draw\n"
    "engine's class is registered there, which library it names, whether that\n"
    "library loads, whether its class object is made, and what the calling thread\n"
    "must do. Exit status: 0 when every step works, 1 when one fails.\n";

// The folder above this program's bin/: a build tree, or PREFIX/lib/scrivant.
std::string OwnRoot() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string self(path, static_cast<size_t>(length));
  std::string bin = self.substr(0, self.rfind('/'));
  return bin.substr(0, bin.rfind('/'));
}

using Check = bool (*)(doctor::Report &, doctor::Findings &);

const Check kChecks[] = {
    doctor::CheckRegistryFile, doctor::CheckEngineClass, doctor::CheckLibraryFile,
    doctor::CheckLibraryLoads, doctor::CheckClassObject, doctor::CheckApartment,
};

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) {
    bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::printf("scrivant-doctor: the steps by which a Scrivant gets its draw engine\n");
  doctor::Report report;
  doctor::Findings found;
  found.ownRoot = OwnRoot();
  for (Check check : kChecks)
    if (!check(report, found)) return 1;
  std::printf(
      "\nEvery step works: a Scrivant made on a thread in a COM apartment gets its engine.\n"
      "If its calls still answer E_FAIL (-2147467259), it was made on a thread outside\n"
      "any apartment: call Host.CoInitialize() on that thread before Scrivant.Scrivant()\n"
      "(each thread enters its own). Check too that the program reads the same\n"
      "registry file (SCRIVANT_REGISTRY_FILE) as this doctor did.\n");
  return 0;
}
