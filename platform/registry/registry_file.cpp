// Reading the registry file when it changed, and replacing it under the writers' lock.
#include "platform/registry/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/files/regular_file.h"
#include "platform/registry/registry_text.h"

namespace winplatform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int get() const { return fd_; }
  // Closes now, reporting whether everything written reached the file.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

LSTATUS ErrorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// No registry comes near this size: the deepest key Windows allows, each of
// its names at the longest, makes a file of about 33 MB. A larger file (a
// sparse one, one that grows while it is read) is malformed, and no more of
// it than this is read.
constexpr size_t kLargestRegistryFile = size_t(64) << 20;

// Reads to the end, or to one byte past `limit`.
bool ReadAll(int fd, size_t limit, std::string *out) {
  char buffer[8192];
  while (out->size() <= limit) {
    const size_t wanted = std::min(sizeof buffer, limit + 1 - out->size());
    ssize_t n = ::read(fd, buffer, wanted);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    out->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, const std::string &data) {
  for (size_t done = 0; done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The longest name the folder at `folder` takes.
size_t LongestNameIn(const std::string &folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

// The path of a file beside the one at path, named after it with `suffix`
// added: path + suffix, or, where that name is longer than the folder takes,
// a shorter one that is the same for each writer of the file, as it depends
// on the file's name alone: the start of that name (cut before a UTF-8
// sequence), "~", a hash of the whole name, and the suffix.
std::string BesideFile(const std::string &path, const std::string &suffix) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string folder = path.substr(0, nameStart);  // with its slash
  const std::string name = path.substr(nameStart);
  const size_t longest = LongestNameIn(folder.empty() ? "." : folder);
  if (name.size() + suffix.size() <= longest) return path + suffix;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char byte : name) hash = (hash ^ byte) * 1099511628211ull;
  char hashText[18];
  std::snprintf(hashText, sizeof hashText, "~%016llx", static_cast<unsigned long long>(hash));
  const size_t kept = longest > suffix.size() + 17 ? longest - suffix.size() - 17 : 0;
  size_t cut = std::min(kept, name.size());
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return folder + name.substr(0, cut) + hashText + suffix;
}

// What stands at path instead of a regular file.
RegistryFileState NotRegularState(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? RegistryFileState::Folder
                                                                   : RegistryFileState::NotAFile;
}

}  // namespace

RegistryFileState ReadRegistryBytes(const std::string &path, std::string *bytes,
                                    struct stat *info) {
  bool notRegular = false;
  FileDescriptor file(OpenRegularFile(path.c_str(), O_RDONLY, 0, &notRegular));
  if (file.get() < 0) {
    if (notRegular) return NotRegularState(path);
    return errno == ENOENT ? RegistryFileState::Missing : RegistryFileState::Unreadable;
  }
  if (::fstat(file.get(), info) != 0) return RegistryFileState::Unreadable;
  if (static_cast<uintmax_t>(info->st_size) > kLargestRegistryFile)
    return RegistryFileState::Malformed;
  if (!ReadAll(file.get(), kLargestRegistryFile, bytes)) return RegistryFileState::Unreadable;
  return bytes->size() > kLargestRegistryFile ? RegistryFileState::Malformed
                                              : RegistryFileState::Read;
}

RegistryFileState LoadRegistryFile(const std::string &path, RegistryTree *tree) {
  std::string text;
  struct stat info;
  RegistryFileState state = ReadRegistryBytes(path, &text, &info);
  if (state != RegistryFileState::Read) return state;
  RegistryTree parsed;
  if (!ParseRegistryText(text, &parsed)) return RegistryFileState::Malformed;
  *tree = std::move(parsed);
  return RegistryFileState::Read;
}

std::string FileToWrite(const std::string &path) {
  constexpr int kMaxLinks = 40;  // as the kernel follows for one path
  std::string file = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info;
    if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return file;
    if (links == kMaxLinks) break;
    std::vector<char> target(PATH_MAX);
    const ssize_t length = ::readlink(file.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) == target.size()) return path;
    std::string next(target.data(), static_cast<size_t>(length));
    const size_t slash = file.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = file.substr(0, slash + 1) + next;
    file = std::move(next);
  }
  return path;
}

LSTATUS SaveRegistryFile(const std::string &path, const RegistryTree &tree) {
  std::string temporary = BesideFile(path, ".XXXXXX");
  FileDescriptor file(::mkostemp(&temporary[0], O_CLOEXEC));
  if (file.get() < 0) return ErrorFromErrno(errno);
  struct stat existing;
  mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
  bool written = ::fchmod(file.get(), mode) == 0 &&
                 WriteAll(file.get(), FormatRegistryText(tree)) && ::fsync(file.get()) == 0 &&
                 file.Close() && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (written) return ERROR_SUCCESS;
  LSTATUS error = ErrorFromErrno(errno);
  ::unlink(temporary.c_str());
  return error;
}

namespace {

// Waits for the write lock of fd's open file description on the whole file:
// it excludes other descriptors of this process as well as other processes,
// and goes when the descriptor closes.
bool LockWholeFile(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  int locked;
  do {
    locked = ::fcntl(fd, F_OFD_SETLKW, &whole);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

bool IsStillNamed(int fd, const std::string &path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

RegistryWriteLock::RegistryWriteLock(const std::string &path)
    : lockPath_(BesideFile(path, ".lock")) {
  for (;;) {
    fd_ = OpenRegularFile(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    if (fd_ < 0 || !LockWholeFile(fd_)) break;
    // The holder before removes the file as it lets go: a lock on a file
    // that is gone guards nothing, so it is taken again on the one there now.
    if (IsStillNamed(fd_, lockPath_)) {
      status_ = ERROR_SUCCESS;
      return;
    }
    ::close(fd_);
  }
  status_ = ErrorFromErrno(errno);
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

RegistryWriteLock::~RegistryWriteLock() {
  if (status_ == ERROR_SUCCESS) ::unlink(lockPath_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace winplatform
