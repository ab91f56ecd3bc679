// File handles over POSIX descriptors: CreateFileW, ReadFile, GetFileSize and CloseHandle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/files/fileapi.h"
#include "platform/files/regular_file.h"
#include "platform/text/utf8.h"

namespace {

// Handles are small numbers of our own, mapped to descriptors, so that a
// closed or made-up handle is recognised rather than used.
class FileHandleTable {
 public:
  HANDLE Add(int fd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handles run 4, 8, 12 and so on, and a closed number is not handed out again, so a stale
    // handle finds nothing rather than a newer file. Starting above 0 keeps null from naming a
    // file.
    m_next += 4;
    m_files.emplace(m_next, fd);
    return reinterpret_cast<HANDLE>(m_next);
  }
  // The descriptor of handle, or -1.
  int Find(HANDLE handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_files.end() ? -1 : it->second;
  }
  // Forgets handle and gives its descriptor, or -1.
  int Remove(HANDLE handle) {
    // Lookup and erase share one lock, so when two threads close the same handle only one of them
    // gets the descriptor.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == m_files.end()) return -1;
    const int fd = it->second;
    m_files.erase(it);
    return fd;
  }

 private:
  std::mutex m_mutex;
  std::uintptr_t m_next = 0;
  std::unordered_map<std::uintptr_t, int> m_files;
};

FileHandleTable &Handles() {
  static FileHandleTable *table = new FileHandleTable;  // lives until exit
  return *table;
}

// Turns an errno value into the code for SetLastError; values without a case of their own become
// ERROR_GEN_FAILURE.
DWORD ErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENXIO:  // a FIFO without a reader, a device without its unit
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Only the two generic bits of access are looked at, and access with neither of them opens for
// reading. The result -1 marks an unknown disposition, which CreateFileW reports as an invalid
// parameter.
int OpenFlags(DWORD access, DWORD disposition) {
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      // O_EXCL makes the open fail with EEXIST when the path exists, which ErrorOf reports as
      // ERROR_FILE_EXISTS.
      return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
      return flags | O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
      return flags;
    case OPEN_ALWAYS:
      return flags | O_CREAT;
    case TRUNCATE_EXISTING:
      return flags | O_TRUNC;
    default:
      return -1;
  }
}

}  // namespace

extern "C" HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD,
                              LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD, HANDLE) {
  const int flags = OpenFlags(dwDesiredAccess, dwCreationDisposition);
  if (lpFileName == nullptr || flags == -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  if (!winplatform::WideToPathBytes(lpFileName, &path)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Windows opens only files as files: a directory, a FIFO or a device is
  // refused, and nothing waits for a FIFO's other end.
  bool notRegular = false;
  const int fd = winplatform::OpenRegularFile(path.c_str(), flags, 0666, &notRegular);
  if (fd == -1) {
    // errno still holds the cause here, because OpenRegularFile restores it after closing a
    // descriptor on its failure paths.
    SetLastError(notRegular ? ERROR_ACCESS_DENIED : ErrorOf(errno));
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return Handles().Add(fd);
}

extern "C" DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  const int fd = Handles().Find(hFile);
  struct stat info;
  if (fd == -1 || fstat(fd, &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  // A size of 5 GiB is 0x140000000, so the high part is 1 and the low part 0x40000000.
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so the last error is cleared to let the
  // caller tell such a size from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

extern "C" BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                         LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  // Zeroed before the checks, so that a refused call does not leave an old count with the caller.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  const int fd = Handles().Find(hFile);
  if (fd == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null buffer is accepted only when no bytes are asked for, since the loop below then never
  // runs.
  if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto *bytes = static_cast<char *>(lpBuffer);
  DWORD done = 0;
  // One read may give less than was asked, so it is repeated until the count is met or read gives
  // 0. With 10 bytes asked and 6 left, done reaches 6, the next read gives 0 and the call succeeds
  // with 6.
  while (done < nNumberOfBytesToRead) {
    const ssize_t got = read(fd, bytes + done, nNumberOfBytesToRead - done);
    if (got == -1 && errno == EINTR) continue;
    if (got == -1) {
      // Bytes that came in before the error are still reported, as the file position has already
      // moved past them.
      if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
      SetLastError(ErrorOf(errno));
      return FALSE;
    }
    if (got == 0) break;
    done += static_cast<DWORD>(got);
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

extern "C" BOOL CloseHandle(HANDLE hObject) {
  // The handle is forgotten before the descriptor is closed, so that no later lookup gives a
  // number the system may have reused for another file.
  const int fd = Handles().Remove(hObject);
  if (fd == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  close(fd);
  return TRUE;
}
