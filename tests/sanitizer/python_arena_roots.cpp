// Lets LeakSanitizer see what the Python 2.7 interpreter holds.
//
// The interpreter keeps its small objects in arenas of its own allocator,
// mapped with mmap64 rather than taken from malloc. LeakSanitizer scans only
// the heap, globals, stacks and thread-local storage, so a block referenced
// only from a Python object (a list's items, a dict's table, the native object
// that a pointer object carries) would look unreachable, and a live object
// would be reported as leaked. This file interposes mmap64 and munmap and
// registers the interpreter's arenas as root regions while they are mapped.
// It is preloaded after the sanitizer runtime into the Python tests'
// interpreter, and compiled into the test programs that embed Python.
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <sys/types.h>

#include <cstring>

namespace {

// The interpreter's arena size (ARENA_SIZE of its allocator).
constexpr size_t kArenaSize = 256 << 10;

using MmapFunction = void *(*)(void *, size_t, int, int, int, off_t);
using MunmapFunction = int (*)(void *, size_t);

// Whether the code at address belongs to the interpreter's library.
bool InInterpreter(const void *address) {
  Dl_info info;
  if (!dladdr(address, &info) || info.dli_fname == nullptr) return false;
  const char *name = std::strrchr(info.dli_fname, '/');
  name = name ? name + 1 : info.dli_fname;
  return std::strncmp(name, "libpython2.7.so", 15) == 0;
}

bool IsArena(const void *caller, size_t length, int flags) {
  return length == kArenaSize && (flags & MAP_ANONYMOUS) && InInterpreter(caller);
}

}  // namespace

extern "C" void *mmap64(void *address, size_t length, int protection, int flags, int fd,
                        off_t offset) {
  static auto next = reinterpret_cast<MmapFunction>(dlsym(RTLD_NEXT, "mmap64"));
  void *mapped = next(address, length, protection, flags, fd, offset);
  if (mapped != MAP_FAILED && IsArena(__builtin_return_address(0), length, flags))
    __lsan_register_root_region(mapped, length);
  return mapped;
}

extern "C" int munmap(void *address, size_t length) noexcept {
  static auto next = reinterpret_cast<MunmapFunction>(dlsym(RTLD_NEXT, "munmap"));
  if (IsArena(__builtin_return_address(0), length, MAP_ANONYMOUS))
    __lsan_unregister_root_region(address, length);
  return next(address, length);
}
