// Opening a path that must name a regular file, without ever blocking: a
// FIFO without a writer, a terminal or a device would otherwise hold the
// open (or the reads after it) for as long as it likes. What the path names
// is checked before the open, so that no device is opened at all in the
// usual case, and again on the descriptor, so that a path swapped meanwhile
// is caught too.
#pragma once

#include <sys/types.h>

namespace winplatform {

// A descriptor of the regular file at path, opened with flags (and mode for a
// new file) plus O_CLOEXEC and O_NOCTTY; it reads and writes in blocking
// mode. -1 with errno set on failure; a path that names a directory, FIFO,
// device or socket gives -1 with *notRegular true (when given) and errno
// EACCES. *notRegular is false on every other outcome.
int OpenRegularFile(const char *path, int flags, mode_t mode, bool *notRegular = nullptr);

}  // namespace winplatform
