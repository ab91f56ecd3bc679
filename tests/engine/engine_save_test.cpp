// What a save does to the file system: the modes it gives, what it refuses to
// replace, links, long names, and a save that fails half-way.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "engine/safe_save.h"
#include "tests/engine/engine_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kEarlier = "the earlier file";

std::string Contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string &path, const std::string &text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct stat StatusOf(const std::string &path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Sets the umask for the holder's lifetime.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : m_previous(umask(mask)) {}
  ~ScopedUmask() { umask(m_previous); }

 private:
  mode_t m_previous;
};

class CarefulSaveTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeView(16, 16);
  }
  HRESULT Save(const std::string &path) {
    return engine->SaveGraphToImage(Wide(path).c_str(), L"view");
  }
  bool SavedPicture(const std::string &path) { return ReadPng(path).width == 16; }
  // The names in the test's folder: a save leaves no temporary file.
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(PathInTest(""))) {
      names.insert(entry.path().filename());
    }
    names.erase("registry.reg");
    return names;
  }
};

TEST_F(CarefulSaveTest, NewFilesTakeTheUmaskAndReplacedFilesKeepTheirMode) {
  struct Case {
    mode_t mask;
    int earlierMode;  // -1: no file there yet
    mode_t expected;
  } const cases[] = {
      {077, -1, 0600}, {022, -1, 0644}, {0, -1, 0666}, {077, 0664, 0664}, {0, 0600, 0600},
  };
  for (const Case &c : cases) {
    const std::string path = PathInTest("saved.png");
    fs::remove(path);
    if (c.earlierMode >= 0) WriteFile(path, kEarlier, static_cast<mode_t>(c.earlierMode));
    ScopedUmask mask(c.mask);
    ASSERT_EQ(Save(path), S_OK);
    EXPECT_EQ(StatusOf(path).st_mode & 07777, c.expected) << std::oct << c.mask;
    EXPECT_TRUE(SavedPicture(path));
  }
  EXPECT_EQ(Names(), std::set<std::string>{"saved.png"});
}

TEST_F(CarefulSaveTest, ReplacedFilesKeepTheirOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  const std::string path = PathInTest("theirs.png");
  WriteFile(path, kEarlier, 0644);
  ASSERT_EQ(chown(path.c_str(), 4321, 4321), 0);
  ASSERT_EQ(Save(path), S_OK);
  EXPECT_EQ(StatusOf(path).st_uid, 4321u);
  EXPECT_EQ(StatusOf(path).st_gid, 4321u);
  EXPECT_TRUE(SavedPicture(path));
}

// Each case makes something at the path that a save must leave as it is.
TEST_F(CarefulSaveTest, RefusesWhatIsNotAWritableRegularFile) {
  struct Case {
    const char *name;
    std::function<bool(const std::string &)> make;  // false: cannot be made here
  };
  const Case cases[] = {
      {"read-only", [](const std::string &p) { return WriteFile(p, kEarlier, 0444), true; }},
      {"fifo", [](const std::string &p) { return mkfifo(p.c_str(), 0666) == 0; }},
      {"folder", [](const std::string &p) { return fs::create_directory(p); }},
      // Needs root; the same device as /dev/null.
      {"device",
       [](const std::string &p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
      {"socket",
       [](const std::string &p) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (p.size() >= sizeof address.sun_path) return false;
         p.copy(address.sun_path, p.size());
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       }},
  };
  std::set<std::string> made;
  for (const Case &c : cases) {
    const std::string path = PathInTest(c.name);
    if (!c.make(path)) continue;
    made.insert(c.name);
    const struct stat before = StatusOf(path);
    EXPECT_EQ(Save(path), E_ACCESSDENIED) << c.name;
    // Through a link too.
    const std::string link = path + ".link";
    ASSERT_EQ(symlink(c.name, link.c_str()), 0);
    made.insert(std::string(c.name) + ".link");
    EXPECT_EQ(Save(link), E_ACCESSDENIED) << c.name;
    const struct stat after = StatusOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(Contents(path), kEarlier) << c.name;
    }
  }
  EXPECT_TRUE(made.count("fifo"));
  EXPECT_EQ(Names(), made);
}

TEST_F(CarefulSaveTest, ALinkIsFollowedAndStays) {
  ASSERT_TRUE(fs::create_directory(PathInTest("photos")));
  const std::string real = PathInTest("photos/real.png");
  WriteFile(real, kEarlier, 0640);
  // Relative targets are resolved beside the link, through a chain of links.
  ASSERT_EQ(symlink("real.png", PathInTest("photos/again.png").c_str()), 0);
  ASSERT_EQ(symlink("photos/again.png", PathInTest("shown.png").c_str()), 0);
  ASSERT_EQ(symlink("created.png", PathInTest("dangling.png").c_str()), 0);
  ASSERT_EQ(symlink("loop.png", PathInTest("loop.png").c_str()), 0);

  ASSERT_EQ(Save(PathInTest("shown.png")), S_OK);
  EXPECT_TRUE(SavedPicture(real));
  EXPECT_EQ(StatusOf(real).st_mode & 07777, 0640u);
  EXPECT_EQ(fs::read_symlink(PathInTest("shown.png")), "photos/again.png");
  EXPECT_EQ(fs::read_symlink(PathInTest("photos/again.png")), "real.png");

  // A link to a name not taken yet makes the file it names.
  ASSERT_EQ(Save(PathInTest("dangling.png")), S_OK);
  EXPECT_TRUE(SavedPicture(PathInTest("created.png")));
  EXPECT_TRUE(fs::is_symlink(PathInTest("dangling.png")));

  EXPECT_EQ(Save(PathInTest("loop.png")), E_FAIL);
  EXPECT_EQ(Names(), (std::set<std::string>{"photos", "shown.png", "dangling.png", "created.png",
                                            "loop.png"}));
}

TEST_F(CarefulSaveTest, TheLongestNameSaves) {
  const std::string name(255, 'n');
  ASSERT_EQ(Save(PathInTest(name)), S_OK);
  EXPECT_TRUE(SavedPicture(PathInTest(name)));
  EXPECT_EQ(Save(PathInTest(name + "n")), E_FAIL);  // past what the file system takes
  EXPECT_EQ(Names(), std::set<std::string>{name});
}

TEST_F(CarefulSaveTest, NamesThatAreNotUtf8Save) {
  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF; other surrogates name nothing.
  const std::wstring folder = Wide(PathInTest(""));
  ASSERT_EQ(engine->SaveGraphToImage((folder + L"caf\xDCE9.png").c_str(), L"view"), S_OK);
  EXPECT_TRUE(SavedPicture(PathInTest("caf\xE9.png")));
  EXPECT_EQ(engine->SaveGraphToImage((folder + L"\xD800.png").c_str(), L"view"), E_INVALIDARG);
  EXPECT_EQ(Names(), std::set<std::string>{"caf\xE9.png"});
}

// A save that cannot be written whole (here the file-size limit, as a full
// disk would) leaves the earlier file as it was.
TEST_F(CarefulSaveTest, AFailedWriteLeavesTheEarlierFileWhole) {
  // A noisy photo, so that its PNG is much larger than the limit.
  std::vector<char> noise(128 * 128 * 4);
  std::mt19937 random(7);
  std::generate(noise.begin(), noise.end(), [&] { return static_cast<char>(random()); });
  ASSERT_EQ(engine->InitBuffer(noise.data(), static_cast<int>(noise.size()), 128, 128, nullptr),
            S_OK);
  const std::string path = PathInTest("photo.png");
  WriteFile(path, kEarlier, 0644);

  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 4096;
  auto *previousHandler = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const HRESULT result = Save(path);
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(result, E_FAIL);
  EXPECT_EQ(Contents(path), kEarlier);
  EXPECT_EQ(Names(), std::set<std::string>{"photo.png"});
}

// The writer itself, with producers that fail or meddle half-way.
TEST_F(CarefulSaveTest, WhatHappensWhileWritingLeavesTheTargetAsItWas) {
  const std::string path = PathInTest("photo.png");
  struct Case {
    const char *name;
    std::function<HRESULT(const std::string &)> meddle;  // runs after the first bytes
    HRESULT expected;
  } const cases[] = {
      {"the encoder fails", [](const std::string &) { return E_OUTOFMEMORY; }, E_OUTOFMEMORY},
      {"a FIFO takes the name",
       [](const std::string &p) {
         fs::remove(p);
         return mkfifo(p.c_str(), 0644) == 0 ? S_OK : E_FAIL;
       },
       E_ACCESSDENIED},
  };
  for (const Case &c : cases) {
    fs::remove(path);
    WriteFile(path, kEarlier, 0644);
    const HRESULT hr =
        drawengine::SaveFileSafely(path, [&](const drawengine::ByteSink &sink) -> HRESULT {
          static const unsigned char kBytes[] = "new bytes";
          if (!sink(kBytes, sizeof kBytes)) return E_FAIL;
          return c.meddle(path);
        });
    EXPECT_EQ(hr, c.expected) << c.name;
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(Contents(path), kEarlier) << c.name;
    }
    EXPECT_EQ(Names(), std::set<std::string>{"photo.png"}) << c.name;
  }
  EXPECT_TRUE(fs::is_fifo(path));
}

}  // namespace
