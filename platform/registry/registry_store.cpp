// The registry as the API sees it: the file read when it changed, written back on each change.
#include "platform/registry/registry_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry_file.h"
#include "platform/registry/registry_location.h"
#include "platform/registry/registry_text.h"

namespace winplatform {
namespace {

// What tells one version of a file from another without reading it, as
// long as it was not changed within a tick of the file system's clock.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{}, changed{};

  static FileVersion Of(const struct stat &info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }
  bool operator==(const FileVersion &other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           Same(modified, other.modified) && Same(changed, other.changed);
  }
  static bool Same(const timespec &a, const timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

// A file changed this close before it was read may change again with the
// same time stamp (coarse clocks; two seconds on FAT): its version alone is
// not trusted, its bytes are compared.
constexpr time_t kStampSlackSeconds = 2;

bool StampedWellBefore(const FileVersion &version, const timespec &readStart) {
  const timespec &latest =
      version.changed.tv_sec > version.modified.tv_sec ? version.changed : version.modified;
  return latest.tv_sec + kStampSlackSeconds < readStart.tv_sec;
}

// A file parsed: its version, bytes and tree.
struct ParsedFile {
  FileVersion version;
  bool versionTrusted = false;
  std::string bytes;
  std::shared_ptr<const RegistryTree> tree;
};

// The files parsed last, by path: a process reads one, a test or a
// benchmark may take turns between a few.
class ParsedFiles {
 public:
  ParsedFile &For(const std::string &path) {
    auto it = std::find_if(files_.begin(), files_.end(),
                           [&](const auto &file) { return file.first == path; });
    if (it == files_.end()) {
      if (files_.size() == kKept) files_.pop_back();
      it = files_.emplace(files_.begin(), path, ParsedFile{});
    }
    std::rotate(files_.begin(), it, it + 1);  // the latest first
    return files_.front().second;
  }

 private:
  static constexpr size_t kKept = 4;
  std::vector<std::pair<std::string, ParsedFile>> files_;
};

const std::shared_ptr<const RegistryTree> &EmptyRegistry() {
  static auto *empty = new std::shared_ptr<const RegistryTree>(std::make_shared<RegistryTree>());
  return *empty;
}

std::shared_ptr<const RegistryTree> Parse(const std::string &bytes) {
  auto tree = std::make_shared<RegistryTree>();
  return ParseRegistryText(bytes, tree.get()) ? std::move(tree) : EmptyRegistry();
}

}  // namespace

std::shared_ptr<const RegistryTree> ReadRegistry() {
  static std::mutex *guard = new std::mutex;
  static ParsedFiles *parsed = new ParsedFiles;
  const std::string path = RegistryFilePath();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return EmptyRegistry();

  std::lock_guard<std::mutex> lock(*guard);
  ParsedFile &last = parsed->For(path);
  if (last.versionTrusted && last.version == FileVersion::Of(info)) return last.tree;
  timespec readStart;
  ::clock_gettime(CLOCK_REALTIME, &readStart);
  std::string bytes;
  if (ReadRegistryBytes(path, &bytes, &info) != RegistryFileState::Read) return EmptyRegistry();
  if (!last.tree || last.bytes != bytes) {
    last.tree = Parse(bytes);
    last.bytes = std::move(bytes);
  }
  last.version = FileVersion::Of(info);
  last.versionTrusted = StampedWellBefore(last.version, readStart);
  return last.tree;
}

LSTATUS UpdateRegistry(const std::function<LSTATUS(RegistryTree &)> &edit) {
  static std::mutex *updates = new std::mutex;
  std::lock_guard<std::mutex> inProcess(*updates);
  const std::string path = FileToWrite(RegistryFilePath());
  // A lock that cannot be taken (no right to make the lock file, no folder)
  // means no write either, but only an edit that changes the file needs
  // one: an edit that changes nothing is answered from the file as it reads
  // now, as a reader would be.
  RegistryWriteLock lock(path);
  RegistryTree tree;
  switch (LoadRegistryFile(path, &tree)) {
    case RegistryFileState::Malformed:
      return ERROR_BADDB;
    case RegistryFileState::Unreadable:
    case RegistryFileState::Folder:
    case RegistryFileState::NotAFile:
      return ERROR_ACCESS_DENIED;
    case RegistryFileState::Read:
    case RegistryFileState::Missing:
      break;
  }
  const std::string before = FormatRegistryText(tree);
  const LSTATUS status = edit(tree);
  if (status != ERROR_SUCCESS || FormatRegistryText(tree) == before) return status;
  if (lock.status() != ERROR_SUCCESS) return lock.status();
  return SaveRegistryFile(path, tree);
}

}  // namespace winplatform
