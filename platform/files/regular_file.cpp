// Opening a path without blocking and refusing what is not a regular file.
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace winplatform {
namespace {

int RefuseNotRegular(bool *notRegular) {
  if (notRegular != nullptr) *notRegular = true;
  errno = EACCES;
  return -1;
}

}  // namespace

int OpenRegularFile(const char *path, int flags, mode_t mode, bool *notRegular) {
  if (notRegular != nullptr) *notRegular = false;
  struct stat info;
  // A missing path is left to the open, which may create it.
  if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return RefuseNotRegular(notRegular);
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return -1;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return RefuseNotRegular(notRegular);
  }
  // A regular file never blocks anyway; the flag is dropped so that the
  // descriptor behaves as an ordinary one for whoever receives it.
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace winplatform
