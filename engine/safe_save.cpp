// The target is reached through a descriptor of its folder, so that the
// folder's path never has to be joined with another name and a link's target
// is resolved where the link lives.
#include "engine/safe_save.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace drawengine {
namespace {

// Links followed before giving up, as the kernel does for a path.
constexpr int kMaxLinks = 40;

HRESULT FromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return E_ACCESSDENIED;
    case ENOMEM:
      return E_OUTOFMEMORY;
    default:
      return E_FAIL;
  }
}

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd &operator=(UniqueFd &&other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  ~UniqueFd() {
    if (m_fd >= 0) close(m_fd);
  }
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Closes now, reporting the failure a delayed write error shows as.
  bool Close() { return close(std::exchange(m_fd, -1)) == 0; }

 private:
  int m_fd = -1;
};

// A name inside a folder held open.
struct Location {
  UniqueFd folder;
  std::string name;
};

// Splits `path` at its last slash and opens the folder part, relative to
// `base` when the path is relative.
HRESULT OpenLocation(int base, const std::string &path, Location *out) {
  const std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (folder.empty()) folder = "/";
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A trailing slash, "." or "..": the path names a folder.
  if (name.empty() || name == "." || name == "..") return E_ACCESSDENIED;
  UniqueFd fd(openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return FromErrno(errno);
  out->folder = std::move(fd);
  out->name = std::move(name);
  return S_OK;
}

// Follows symbolic links from `path` to the file that would be written.
// *exists tells whether something is there, *status what it is.
HRESULT ResolveTarget(const std::string &path, Location *target, bool *exists,
                      struct stat *status) {
  HRESULT hr = OpenLocation(AT_FDCWD, path, target);
  for (int links = 0; SUCCEEDED(hr); ++links) {
    if (fstatat(target->folder.get(), target->name.c_str(), status, AT_SYMLINK_NOFOLLOW) != 0) {
      *exists = false;
      return errno == ENOENT ? S_OK : FromErrno(errno);
    }
    *exists = true;
    if (!S_ISLNK(status->st_mode)) return S_OK;
    if (links == kMaxLinks) return FromErrno(ELOOP);
    std::vector<char> link(PATH_MAX);
    const ssize_t length =
        readlinkat(target->folder.get(), target->name.c_str(), link.data(), link.size());
    if (length < 0) return FromErrno(errno);
    if (static_cast<std::size_t>(length) == link.size()) return FromErrno(ENAMETOOLONG);
    Location next;
    hr = OpenLocation(target->folder.get(), std::string(link.data(), length), &next);
    *target = std::move(next);
  }
  return hr;
}

// Windows refuses to write a read-only file even for an administrator: a
// file without any write bit is never replaced, also when the caller is root.
bool MayReplace(const Location &target, const struct stat &status) {
  return S_ISREG(status.st_mode) && (status.st_mode & 0222) != 0 &&
         faccessat(target.folder.get(), target.name.c_str(), W_OK, AT_EACCESS) == 0;
}

// Looked at again just before the rename: what came to the name while the
// file was written must be replaceable too.
bool StillReplaceable(const Location &target) {
  struct stat status {};
  if (fstatat(target.folder.get(), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  return MayReplace(target, status);
}

std::string TemporaryName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> counter{0};
  unsigned char random[6];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    unsigned value = static_cast<unsigned>(getpid()) * 2654435761u + counter++;
    for (unsigned char &byte : random) byte = static_cast<unsigned char>(value), value >>= 5;
  }
  std::string name = ".~";
  for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

// Creates the temporary file beside the target. A new file's mode comes from
// the umask, applied by the kernel to 0666; a replacement starts private and
// is given the earlier file's mode once it is written.
HRESULT CreateTemporary(const Location &target, bool replacing, std::string *name, UniqueFd *fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = TemporaryName();
    *fd = UniqueFd(openat(target.folder.get(), name->c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666));
    if (fd->valid()) return S_OK;
    if (errno != EEXIST) return FromErrno(errno);
  }
  return E_FAIL;
}

bool WriteAll(int fd, const unsigned char *data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes the bytes and gives the file the earlier file's owner and mode.
HRESULT FillTemporary(UniqueFd &fd, const struct stat *earlier,
                      const std::function<HRESULT(const ByteSink &)> &produce) {
  int writeError = 0;
  const ByteSink sink = [&](const unsigned char *data, std::size_t length) {
    if (WriteAll(fd.get(), data, length)) return true;
    writeError = errno;
    return false;
  };
  const HRESULT produced = produce(sink);
  if (writeError != 0) return FromErrno(writeError);
  if (FAILED(produced)) return produced;
  if (earlier != nullptr) {
    // Keeping the owner is allowed to root, and the group to its members.
    if (fchown(fd.get(), earlier->st_uid, earlier->st_gid) != 0) {
      (void)fchown(fd.get(), static_cast<uid_t>(-1), earlier->st_gid);
    }
    if (fchmod(fd.get(), earlier->st_mode & 0777) != 0) return FromErrno(errno);
  }
  if (fsync(fd.get()) != 0 || !fd.Close()) return FromErrno(errno);
  return S_OK;
}

// The rename itself reaches the disk with the folder's entries.
void SyncFolder(const Location &target) {
  UniqueFd folder(openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) (void)fsync(folder.get());
}

}  // namespace

HRESULT SaveFileSafely(const std::string &path,
                       const std::function<HRESULT(const ByteSink &sink)> &produce) {
  Location target;
  bool exists = false;
  struct stat status {};
  HRESULT hr = ResolveTarget(path, &target, &exists, &status);
  if (FAILED(hr)) return hr;
  if (exists && !MayReplace(target, status)) return E_ACCESSDENIED;
  std::string temporary;
  UniqueFd fd;
  hr = CreateTemporary(target, exists, &temporary, &fd);
  if (FAILED(hr)) return hr;
  hr = FillTemporary(fd, exists ? &status : nullptr, produce);
  if (SUCCEEDED(hr) && !StillReplaceable(target)) hr = E_ACCESSDENIED;
  if (SUCCEEDED(hr) && renameat(target.folder.get(), temporary.c_str(), target.folder.get(),
                                target.name.c_str()) != 0) {
    hr = FromErrno(errno);
  }
  if (FAILED(hr)) {
    unlinkat(target.folder.get(), temporary.c_str(), 0);
    return hr;
  }
  SyncFolder(target);
  return S_OK;
}

}  // namespace drawengine
