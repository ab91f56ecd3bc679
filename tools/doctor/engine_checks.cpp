// Checking each step by which a Scrivant gets its engine.
#include "tools/doctor/engine_checks.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "contracts/draw_engine.h"
#include "platform/com/com_ref.h"
#include "platform/com/inproc_server.h"
#include "platform/registry/registry_file.h"
#include "platform/registry/registry_key.h"
#include "platform/registry/registry_location.h"
#include "platform/text/guid_format.h"
#include "platform/text/utf8.h"
#include "tools/doctor/result_names.h"

namespace doctor {
namespace {

// Walks the path from registry file to working engine one step at a time, so that the first broken
// step is reported with advice that fits it. The checks pass their results on through one
// Findings: the registry check sets the path that the advice quotes, the class check sets the
// library, and the loading check sets the entry point that the class object check calls. They
// therefore have to run in that order and stop at the first false. The helpers turn the findings
// into commands for the user to paste.
const char kSystemRegistry[] = "/etc/scrivant/registry.reg";

std::string EngineClass() { return winplatform::WideToUtf8(GuidToString(CLSID_DrawEngine)); }

std::string ServerKey() { return "HKCR\\CLSID\\" + EngineClass() + "\\InprocServer32"; }

// Since stat follows symbolic links, a link to a regular file counts as one. A path that cannot be
// examined, for whatever reason, counts as no file.
bool IsFile(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Single quotes keep the shell from treating the backslashes of a registry key as escapes.
std::string Quoted(const std::string &text) { return "'" + text + "'"; }

// Compares device and inode instead of spelling, so a relative path or a link matches the file it
// leads to. The answer is false when either path cannot be examined.
bool SameFile(const std::string &one, const std::string &other) {
  struct stat a, b;
  return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The reg command, ready to paste, that registers engine.
std::string RegisterCommand(const std::string &regTool, const std::string &engine) {
  return Quoted(regTool) + " add " + Quoted(ServerKey()) + " /ve /d " + Quoted(engine) + " /f";
}

// What to do when the registry names no engine that loads: this tree's own
// registry file, or a registration of this tree's engine in the file read.
std::vector<std::string> RegisterOwnEngine(const Findings &found) {
  std::vector<std::string> todo;
  std::string ownRegistry = found.ownRoot + "/registry.reg";
  std::string ownEngine = found.ownRoot + "/lib/libdrawengine.so";
  // The tree's own registry file is suggested only if it exists and is not the one just read;
  // otherwise the advice would send the user back to the file that failed.
  if (IsFile(ownRegistry) && !SameFile(ownRegistry, found.registryPath)) {
    todo.push_back("Use the registry file of this build tree, which registers its engine:");
    todo.push_back("  export SCRIVANT_REGISTRY_FILE=" + Quoted(ownRegistry));
    todo.push_back("or register an engine in " + found.registryPath + ":");
  } else {
    todo.push_back("Register the draw engine in " + found.registryPath + ":");
  }
  // When this tree holds no built engine, the command carries a placeholder path for the user to
  // replace.
  todo.push_back("  " +
                 RegisterCommand(found.ownRoot + "/bin/reg",
                                 IsFile(ownEngine) ? ownEngine : "/path/to/libdrawengine.so"));
  return todo;
}

// A registry file at STAGE/etc/scrivant/registry.reg naming a library that
// is not there but is under STAGE: make install's DESTDIR staging.
std::string StagingFolder(const Findings &found) {
  const std::string suffix = kSystemRegistry;
  const std::string &path = found.registryPath;
  // The path must be longer than the suffix, which also keeps the subtraction from wrapping; the
  // system-wide file itself has no stage in front of it. For example,
  // /tmp/s/etc/scrivant/registry.reg gives the stage /tmp/s, and a library registered as
  // /usr/lib/e.so is then looked for at /tmp/s/usr/lib/e.so.
  if (path.size() <= suffix.size() ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return "";
  std::string stage = path.substr(0, path.size() - suffix.size());
  return IsFile(stage + found.library) ? stage : "";
}

std::vector<std::string> UseStagedInstall(const Findings &found, const std::string &stage) {
  std::string staged = stage + found.library;
  // Searching from the end matters when lib occurs twice: /tmp/s/usr/lib/scrivant/lib/e.so gives
  // /tmp/s/usr/lib/scrivant, the folder whose bin and python are named below.
  std::string root = staged.substr(0, staged.rfind("/lib/"));
  return {
      "This is a staged install (make install DESTDIR=" + stage + "): its registration names",
      "the engine's final place, " + found.library + ", where nothing is installed yet.",
      "Copy the staged tree to its final place (its registry file to " +
          std::string(kSystemRegistry) + "),",
      "or use it where it lies, with a registry file of your own:",
      "  export SCRIVANT_REGISTRY_FILE=$HOME/scrivant-staged.reg",
      "  " + RegisterCommand(root + "/bin/reg", staged),
      "  export PYTHONPATH=" + Quoted(root + "/python"),
  };
}

}  // namespace

bool CheckRegistryFile(Report &report, Findings &found) {
  // Set before anything can fail, because RegisterOwnEngine quotes this path and compares it with
  // the tree's own registry file.
  found.registryPath = winplatform::RegistryFilePath();
  report.Step("The registry file");
  const char *set = std::getenv("SCRIVANT_REGISTRY_FILE");
  // A variable that is set but empty is reported as not set.
  if (set != nullptr && *set != '\0')
    report.Note("SCRIVANT_REGISTRY_FILE names " + found.registryPath);
  else
    report.Note("SCRIVANT_REGISTRY_FILE is not set: the system-wide " + found.registryPath);

  struct stat info;
  // The result is kept because info is filled in only when stat succeeds, and errno gives the
  // reason only when it fails.
  bool there = stat(found.registryPath.c_str(), &info) == 0;
  if (!there || S_ISDIR(info.st_mode)) {
    std::string why = there             ? "it is a folder"
                      : errno == ENOENT ? "it does not exist"
                                        : std::strerror(errno);
    return report.Fail(why +
                           ": the registry is empty, so no draw engine is registered and "
                           "every call that needs one answers E_FAIL",
                       RegisterOwnEngine(found));
  }
  // The file is loaded here just to learn its state; the next step reads the values through
  // RegistryKey, not from this tree.
  winplatform::RegistryTree tree;
  switch (winplatform::LoadRegistryFile(found.registryPath, &tree)) {
    case winplatform::RegistryFileState::Read:
      report.Ok("read");
      return true;
    case winplatform::RegistryFileState::Unreadable:
      return report.Fail(
          "it cannot be read: the registry is empty",
          {"Make it readable, or point SCRIVANT_REGISTRY_FILE at a file you can read."});
    // Existing paths that are not folders pass the stat test above, so a FIFO, device or socket is
    // turned away here.
    case winplatform::RegistryFileState::Folder:
    case winplatform::RegistryFileState::NotAFile:
      return report.Fail(
          "it is not a regular file (a folder, FIFO, device or socket), so it is not read: "
          "the registry is empty",
          RegisterOwnEngine(found));
    default:
      return report.Fail(
          "it is malformed (not the text that reg writes, which begins \"Windows "
          "Registry Editor Version 5.00\", or past the registry's limits: keys of at "
          "most 512 levels and 255-character names, value names of at most 16 383 "
          "characters, 64 MiB in all): the registry is empty",
          RegisterOwnEngine(found));
  }
}

bool CheckEngineClass(Report &report, Findings &found) {
  report.Step("The draw engine's class " + EngineClass() + " in the registry");
  report.Note("key HKEY_CLASSES_ROOT\\CLSID\\" + EngineClass() + "\\InprocServer32, default value");
  std::wstring key = L"CLSID\\" + GuidToString(CLSID_DrawEngine) + L"\\InprocServer32";
  winplatform::RegistryKey server;
  std::wstring named;
  // A missing key, a missing default value and an empty one all count as not registered.
  if (!server.Open(HKEY_CLASSES_ROOT, key.c_str()) || !server.QueryString(nullptr, &named) ||
      named.empty())
    return report.Fail("not registered: CoCreateInstance answers " +
                           ResultText(REGDB_E_CLASSNOTREG) + ", and the module E_FAIL",
                       RegisterOwnEngine(found));
  // The resolved path is what the later steps test and load. It differs from the registered text
  // when that is relative, and the note below then shows both.
  found.library = winplatform::WideToUtf8(winplatform::ResolveInprocServerPath(named));
  std::string text = winplatform::WideToUtf8(named);
  report.Ok("registered, naming the library " + text);
  if (text != found.library)
    report.Note("relative to the registry file's folder: " + found.library);
  return true;
}

bool CheckLibraryFile(Report &report, Findings &found) {
  report.Step("The engine library " + found.library);
  if (IsFile(found.library)) {
    report.Ok("there");
    return true;
  }
  std::string cause = "it is not there: CoCreateInstance answers " + ResultText(CO_E_DLLNOTFOUND) +
                      ", and the module E_FAIL";
  // A staged install is looked for first, because its engine does exist under the stage and needs
  // different advice from a plain missing library.
  std::string stage = StagingFolder(found);
  if (!stage.empty()) return report.Fail(cause, UseStagedInstall(found, stage));
  return report.Fail(cause, RegisterOwnEngine(found));
}

bool CheckLibraryLoads(Report &report, Findings &found) {
  report.Step("Loading it");
  // RTLD_NOW resolves the library's functions at once, so an undefined symbol fails in this step
  // and not at a later call. The handle stays open on success because getClassObject points into
  // the library.
  found.handle = dlopen(found.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (found.handle == nullptr) {
    // Reading dlerror also clears it, so the message is fetched once. It is a pointer that may be
    // null, which must not be appended to a string.
    const char *error = dlerror();
    report.Note(std::string("the loader says: ") + (error != nullptr ? error : "(nothing)"));
    return report.Fail(
        "it does not load: CoCreateInstance answers " + ResultText(CO_E_DLLNOTFOUND) +
            ", and the module E_FAIL",
        {"ldd " + found.library + " shows the libraries it needs and which are missing."});
  }
  found.getClassObject =
      reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(found.handle, "DllGetClassObject"));
  if (found.getClassObject == nullptr)
    return report.Fail(
        "it loads but exports no DllGetClassObject: it is no in-process server, "
        "and CoCreateInstance answers " +
            ResultText(CO_E_ERRORINDLL),
        RegisterOwnEngine(found));
  report.Ok("loaded; it exports DllGetClassObject");
  return true;
}

bool CheckClassObject(Report &report, Findings &found) {
  report.Step("Its class object, and an engine made by it");
  winplatform::ComRef<IClassFactory> factory;
  // Calling the entry point directly leaves the registry and the apartment out of it, so a failure
  // here belongs to the library.
  HRESULT hr = found.getClassObject(CLSID_DrawEngine, IID_IClassFactory, factory.out());
  // A success code that comes with a null pointer is treated as a failure too, since the factory
  // is used next.
  if (FAILED(hr) || !factory)
    return report.Fail("DllGetClassObject answered " + ResultText(hr) +
                           ": the library is not the draw engine's server",
                       RegisterOwnEngine(found));
  winplatform::ComRef<IUnknown> engine;
  hr = factory->CreateInstance(nullptr, IID_IDrawEngine, engine.out());
  if (FAILED(hr) || !engine)
    return report.Fail("its class object made no engine: " + ResultText(hr), {});
  report.Ok("DllGetClassObject answered S_OK, and its class object made an engine");
  return true;
}

// Makes the engine twice, before and after entering an apartment, to show the user the difference.
// The first result is only reported; the second decides the step. The calling thread must not be
// in an apartment already, or the first note would be untrue.
bool CheckApartment(Report &report, Findings &) {
  report.Step("The calling thread's COM apartment");
  winplatform::ComRef<IUnknown> engine;
  HRESULT outside = CoCreateInstance(CLSID_DrawEngine, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IDrawEngine, engine.out());
  report.Note("on a thread outside any apartment, CoCreateInstance answers " + ResultText(outside));
  engine = {};
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT inside = CoCreateInstance(CLSID_DrawEngine, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IDrawEngine, engine.out());
  // The engine is let go while its apartment still exists; CoUninitialize must not come before its
  // release.
  engine = {};
  CoUninitialize();
  report.Note("on a thread in one (CoInitializeEx), it answers " + ResultText(inside));
  if (FAILED(inside))
    return report.Fail("CoCreateInstance fails in an apartment too: " + ResultText(inside), {});
  report.Ok("the engine is made for a thread in a COM apartment");
  return true;
}

}  // namespace doctor
