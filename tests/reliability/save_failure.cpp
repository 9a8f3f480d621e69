// A save that cannot reach the disk whole says so (status 1, last error 25)
// and leaves the file the user had byte for byte as it was, with no stray
// temporary file beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reliability/host.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {
namespace {

// A tmpfs mounted for one test (root only), unmounted when the test ends.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& dir, const char* options) : dir_(dir) {
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  bool makeReadOnly() {
    return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// Limits the size of files this process may write, with SIGXFSZ ignored so
// that a write past the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool ok_ = false;
};

class SaveFailureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(RFSYM_OK, newSymbols(&set_));
    ASSERT_EQ(RFSYM_OK, addSymbol(set_, "a", "1.5"));
    ASSERT_EQ(RFSYM_OK, addSymbol(set_, "b", "a*2;the old file"));
  }

  // Saves the set as it stands to path: the file the user has.
  std::string saveOld(const std::string& path) {
    EXPECT_EQ(RFSYM_OK, saveAsSymbols(set_, path.c_str()));
    std::string bytes = readBytes(path);
    EXPECT_NE(std::string::npos, bytes.find("the old file"));
    return bytes;
  }

  // Makes the set's file far larger than the old one: 200 symbols with
  // 1,000-character comments, about 200 KB.
  void grow() {
    const std::string comment(1000, 'x');
    for (int i = 0; i < 200; ++i) {
      std::string name = "s" + std::to_string(i);
      ASSERT_EQ(RFSYM_OK, addSymbol(set_, name.c_str(), ("a+1;" + comment).c_str()));
    }
  }

  // The failed save's report: status 1, then code 25 with its message.
  static void expectNotWritten(int status) {
    EXPECT_EQ(RFSYM_FAILED, status);
    LastError e = takeLastError();
    EXPECT_EQ(RFSYM_ERR_NOT_WRITTEN, e.code);
    EXPECT_EQ("Symbol file can not be written", e.message);
  }

  TempDir dir_;
  int set_ = -1;
};

TEST_F(SaveFailureTest, ReadOnlyDirectoryKeepsTheOldFile) {
  const std::string dir = dir_.file("ro");
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  TmpfsMount tmpfs(dir, "size=1m");
  const std::string path = dir + "/model.sym";
  const std::string old = saveOld(path);
  if (tmpfs.mounted()) {
    ASSERT_TRUE(tmpfs.makeReadOnly());
  } else {
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0555));
  }
  if (::access(dir.c_str(), W_OK) == 0) {
    ::chmod(dir.c_str(), 0755);
    GTEST_SKIP() << "the directory stays writable for this user and no read-only mount "
                    "could be made";
  }
  ASSERT_EQ(RFSYM_OK, setSymbolExpression(set_, "a", "2.5"));
  expectNotWritten(saveSymbols(set_));
  EXPECT_EQ(old, readBytes(path));
  expectNotWritten(saveAsSymbols(set_, (dir + "/other.sym").c_str()));
  EXPECT_EQ(std::vector<std::string>{"model.sym"}, TempDir::entriesOf(dir));
  ::chmod(dir.c_str(), 0755);
}

// A disk that fills up in the middle of the save.
TEST_F(SaveFailureTest, FullDiskKeepsTheOldFile) {
  const std::string dir = dir_.file("small");
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  TmpfsMount tmpfs(dir, "size=64k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "a small tmpfs needs root";
  const std::string path = dir + "/model.sym";
  const std::string old = saveOld(path);
  grow();
  expectNotWritten(saveSymbols(set_));
  EXPECT_EQ(old, readBytes(path));
  EXPECT_EQ(std::vector<std::string>{"model.sym"}, TempDir::entriesOf(dir));
  // The failed save gave its space back: a small save fits again.
  ASSERT_EQ(RFSYM_OK, clearSymbols(set_));
  ASSERT_EQ(RFSYM_OK, addSymbol(set_, "c", "3"));
  ASSERT_EQ(RFSYM_OK, saveSymbols(set_));
  EXPECT_EQ(">  -1  -1  -1  -1  -1\r\nc=3\r\n", readBytes(path));
}

// The same through a file-size limit, which needs no privileges.
TEST_F(SaveFailureTest, FileSizeLimitKeepsTheOldFile) {
  const std::string path = dir_.file("model.sym");
  const std::string old = saveOld(path);
  grow();
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    expectNotWritten(saveSymbols(set_));
  }
  EXPECT_EQ(old, readBytes(path));
  EXPECT_EQ(std::vector<std::string>{"model.sym"}, dir_.entries());
  ASSERT_EQ(RFSYM_OK, saveSymbols(set_));  // without the limit the same save succeeds
  EXPECT_GT(readBytes(path).size(), 200000u);
}

// Targets that no user can write, root included.
TEST_F(SaveFailureTest, UnwritableTargets) {
  ASSERT_TRUE(writeBytes(dir_.file("plain"), "not a directory\n"));
  ASSERT_EQ(0, ::mkdir(dir_.file("folder").c_str(), 0755));
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"a missing directory", dir_.file("missing/model.sym")},
      {"a path through a regular file", dir_.file("plain/model.sym")},
      {"a directory", dir_.file("folder")},
      {"an empty name", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectNotWritten(saveAsSymbols(set_, c.path.c_str()));
    expectNotWritten(saveSymbols(set_));
  }
  std::vector<std::string> entries = dir_.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ((std::vector<std::string>{"folder", "plain"}), entries);
  EXPECT_TRUE(TempDir::entriesOf(dir_.file("folder")).empty());
  EXPECT_EQ("not a directory\n", readBytes(dir_.file("plain")));
}

// A set from newSymbols that was never saved under a name has nowhere to go.
TEST_F(SaveFailureTest, SetWithoutFileName) {
  expectNotWritten(saveSymbols(set_));
}

// A symbol file reached through a symbolic link is saved into the file the
// link names; the link stays a link.
TEST_F(SaveFailureTest, SaveThroughASymlinkUpdatesItsTarget) {
  const std::string target = dir_.file("real.sym");
  const std::string link = dir_.file("link.sym");
  saveOld(target);
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  int set = -1;
  ASSERT_EQ(RFSYM_OK, openSymbols(link.c_str(), &set));
  ASSERT_EQ(RFSYM_OK, setSymbolExpression(set, "a", "7"));
  ASSERT_EQ(RFSYM_OK, saveSymbols(set));
  struct stat st {};
  ASSERT_EQ(0, ::lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the save replaced the link by a file";
  EXPECT_EQ(">  -1  -1  -1  -1  -1\r\na=7\r\nb=a*2;the old file\r\n", readBytes(target));
}

}  // namespace
}  // namespace rfsym::testing
