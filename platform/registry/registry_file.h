// Reading and replacing the registry file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/registry/registry_tree.h"

namespace winplatform {

// What stands at the registry file's path. Anything but Read reads as an
// empty registry.
enum class RegistryFileState { Read, Missing, Malformed, Unreadable, Folder, NotAFile };

// The bytes of the file, read only when it is a regular file and without
// blocking (a FIFO or a device is never opened for long, nor read), and
// the file's status as it was read. Read, Missing, Unreadable, Folder,
// NotAFile, or Malformed for a file larger than any registry (not read).
RegistryFileState ReadRegistryBytes(const std::string &path, std::string *bytes, struct stat *info);

// Fills *tree (which starts empty) from the file; it stays empty unless the
// file was read.
RegistryFileState LoadRegistryFile(const std::string &path, RegistryTree *tree);

// The file a write of path changes: the file named once the symbolic links
// at the end of path are followed, each relative to the folder it lies in.
// A write replaces that file and locks beside it, so a link stays a link and
// writers that name one file by different links take turns. Path itself when
// it is no link (or a link past the kernel's limit of links followed).
std::string FileToWrite(const std::string &path);

// Writes the tree to a temporary file beside path (path + ".XXXXXX", shortened
// where that name is longer than the folder takes) and renames it over path,
// so readers see the old file or the new one, never a part. The file keeps
// its permissions; a new one gets rw-r--r--. ERROR_SUCCESS or the failure.
LSTATUS SaveRegistryFile(const std::string &path, const RegistryTree &tree);

// An exclusive lock of the registry file at path among the writers of every
// process: a write lock on the lock file beside it (path + ".lock"; where
// that name is longer than the folder takes, a shorter one made from the
// file's name alone, so every writer of the file locks the same one), which
// is there while a writer holds or waits for it. Held for the holder's
// lifetime; readers take none, the rename keeps what they read whole.
class RegistryWriteLock {
 public:
  explicit RegistryWriteLock(const std::string &path);
  ~RegistryWriteLock();
  RegistryWriteLock(const RegistryWriteLock &) = delete;
  RegistryWriteLock &operator=(const RegistryWriteLock &) = delete;

  // ERROR_SUCCESS when held, or why the lock could not be taken.
  LSTATUS status() const { return status_; }

 private:
  std::string lockPath_;
  int fd_ = -1;
  LSTATUS status_ = ERROR_WRITE_FAULT;
};

}  // namespace winplatform
