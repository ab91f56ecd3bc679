// The stand-ins that image loading reads through: files, movable global
// memory blocks and the stream over a block.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com/objidl.h"
#include "platform/files/fileapi.h"
#include "platform/memory/winbase_memory.h"

namespace {

// A scratch directory removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = testing::TempDir() + "scrivant-files-XXXXXX";
    m_path = mkdtemp(&pattern[0]);
  }
  ~ScratchDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
  std::string File(const std::string &name, const std::string &bytes) const {
    const std::string path = m_path + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  std::string Fifo(const std::string &name) const {
    const std::string path = m_path + "/" + name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  const std::string &path() const { return m_path; }

 private:
  std::string m_path;
};

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

HANDLE OpenForReading(const std::wstring &path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Files, OpenSizeReadClose) {
  ScratchDir dir;
  const std::string bytes("ab\0cd\xff", 6);
  // The name is converted to UTF-8.
  const std::wstring path = Wide(dir.path()) + L"/caf\u00e9.bin";
  dir.File("caf\xc3\xa9.bin", bytes);

  HANDLE file = OpenForReading(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 6u);
  EXPECT_EQ(high, 0u);
  char buffer[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, 16, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), bytes);  // the end of the file: fewer bytes
  ASSERT_TRUE(ReadFile(file, buffer, 16, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(file));
  // A closed or made-up handle is refused.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x1234), buffer, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Files, OpenFailuresSetTheWindowsCodes) {
  ScratchDir dir;
  struct Case {
    std::wstring path;
    DWORD error;
  } cases[] = {
      {Wide(dir.path()) + L"/missing.png", ERROR_FILE_NOT_FOUND},
      {Wide(dir.path()), ERROR_ACCESS_DENIED},  // a directory is no file
      {Wide(dir.File("plain", "x")) + L"/below", ERROR_PATH_NOT_FOUND},
      // Only regular files are files; a FIFO without a writer must not
      // hold the open (the alarm below ends a test that hangs in it).
      {Wide(dir.Fifo("pipe")), ERROR_ACCESS_DENIED},
      {L"/dev/null", ERROR_ACCESS_DENIED},
      // Names that no file system can be given.
      {Wide(dir.path()) + L"/lone\xD800.png", ERROR_INVALID_NAME},
      {Wide(dir.path()) + L"/beyond\x110000.png", ERROR_INVALID_NAME},
  };
  alarm(60);
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(OpenForReading(c.path), INVALID_HANDLE_VALUE) << testing::PrintToString(c.path);
    EXPECT_EQ(GetLastError(), c.error) << testing::PrintToString(c.path);
  }
  // Nor is a FIFO opened for writing, which would wait for a reader.
  EXPECT_EQ(CreateFileW(Wide(dir.Fifo("out")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  alarm(0);
}

TEST(Files, NamesThatAreNotUtf8AreReachedThroughEscapes) {
  ScratchDir dir;
  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF; a link to a regular
  // file opens the file.
  dir.File("latin1-caf\xe9", "x");
  ASSERT_EQ(symlink("latin1-caf\xe9", (dir.path() + "/link").c_str()), 0);
  for (const std::wstring name : {L"/latin1-caf\xDCE9", L"/link"}) {
    HANDLE file = OpenForReading(Wide(dir.path()) + name);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << testing::PrintToString(name);
    EXPECT_EQ(GetFileSize(file, nullptr), 1u);
    CloseHandle(file);
  }
}

TEST(GlobalMemory, MovableBlocks) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 5);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 5u);
  auto *bytes = static_cast<char *>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, 5), std::string(5, '\0'));
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_TRUE(GlobalUnlock(block));   // still locked once
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(block), nullptr);
  // Freed: every call refuses the handle.
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);

  // An empty movable block is a discarded one; a size no heap has fails.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalFree(empty), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(-1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

// A movable block holding text.
HGLOBAL BlockOf(const std::string &text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size());
  std::memcpy(GlobalLock(block), text.data(), text.size());
  GlobalUnlock(block);
  return block;
}

std::string ReadAll(IStream *stream, ULONG count) {
  std::string out(count, '?');
  ULONG read = 0;
  EXPECT_EQ(stream->Read(&out[0], count, &read), S_OK);
  out.resize(read);
  return out;
}

ULONGLONG SeekTo(IStream *stream, LONGLONG move, DWORD origin, HRESULT expected = S_OK) {
  ULARGE_INTEGER position{12345};
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{move}, origin, &position), expected);
  return position.QuadPart;
}

TEST(StreamOnHGlobal, ReadsSeeksAndStatsItsBlock) {
  HGLOBAL block = BlockOf("0123456789");
  IStream *stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  EXPECT_EQ(ReadAll(stream, 4), "0123");
  EXPECT_EQ(ReadAll(stream, 4), "4567");
  EXPECT_EQ(ReadAll(stream, 4), "89");  // the rest of the block
  EXPECT_EQ(ReadAll(stream, 4), "");
  EXPECT_EQ(SeekTo(stream, 2, STREAM_SEEK_SET), 2u);
  EXPECT_EQ(SeekTo(stream, 3, STREAM_SEEK_CUR), 5u);
  EXPECT_EQ(ReadAll(stream, 2), "56");
  EXPECT_EQ(SeekTo(stream, -1, STREAM_SEEK_END), 9u);
  EXPECT_EQ(ReadAll(stream, 4), "9");
  EXPECT_EQ(SeekTo(stream, 20, STREAM_SEEK_SET), 20u);  // past the end reads nothing
  EXPECT_EQ(ReadAll(stream, 4), "");
  // Before the start, or an unknown origin: refused, the position kept.
  SeekTo(stream, -11, STREAM_SEEK_END, STG_E_INVALIDFUNCTION);
  SeekTo(stream, INT64_MIN, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION);
  SeekTo(stream, 0, 7, STG_E_INVALIDFUNCTION);
  EXPECT_EQ(SeekTo(stream, 0, STREAM_SEEK_CUR), 20u);

  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, 10u);
  EXPECT_EQ(stat.pwcsName, nullptr);

  // Writes stay inside the block.
  SeekTo(stream, 8, STREAM_SEEK_SET);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("abc", 3, &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(std::string(static_cast<char *>(GlobalLock(block)), 10), "01234567ab");
  GlobalUnlock(block);

  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(GlobalSize(block), 10u);  // not the stream's to free
  GlobalFree(block);
}

TEST(StreamOnHGlobal, DeleteOnReleaseFreesTheBlockWithTheLastReference) {
  HGLOBAL block = BlockOf("abc");
  IStream *stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  IStream *second = nullptr;
  ASSERT_EQ(stream->QueryInterface(IID_IStream, reinterpret_cast<void **>(&second)), S_OK);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(GlobalSize(block), 3u);
  EXPECT_EQ(ReadAll(second, 8), "abc");
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // No block of the caller's, or a freed one: no stream.
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), E_NOTIMPL);
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
}

}  // namespace
