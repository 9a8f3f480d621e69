// A save that cannot reach the disk whole says so (status 1, last error 25)
// and leaves the file the user had byte for byte as it was, with no stray
// temporary file beside it.  These cases hold for root too: the read-only
// directory is a read-only mount, the full disk a small one.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "reliability/host.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"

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

class SaveFailureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(RFSYM_OK, newSymbols(&set_));
    ASSERT_EQ(RFSYM_OK, addSymbol(set_, "a", "1.5"));
    ASSERT_EQ(RFSYM_OK, addSymbol(set_, "b", "a*2;the old file"));
  }

  // A directory of the scratch directory, for a mount.
  std::string subdirectory(const char* name) {
    std::string dir = dir_.file(name);
    EXPECT_EQ(0, ::mkdir(dir.c_str(), 0755));
    return dir;
  }

  // Saves the set as it stands to path: the file the user has.
  std::string saveOld(const std::string& path) {
    EXPECT_EQ(RFSYM_OK, saveAsSymbols(set_, path.c_str()));
    std::string bytes = ScratchDir::read(path);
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

  ScratchDir dir_;
  int set_ = -1;
};

TEST_F(SaveFailureTest, ReadOnlyMountKeepsTheOldFile) {
  const std::string dir = subdirectory("ro");
  TmpfsMount tmpfs(dir, "size=1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "a mount needs root";
  const std::string path = dir + "/model.sym";
  const std::string old = saveOld(path);
  ASSERT_TRUE(tmpfs.makeReadOnly());
  ASSERT_EQ(RFSYM_OK, setSymbolExpression(set_, "a", "2.5"));
  expectNotWritten(saveSymbols(set_));
  EXPECT_EQ(old, ScratchDir::read(path));
  expectNotWritten(saveAsSymbols(set_, (dir + "/other.sym").c_str()));
  EXPECT_EQ("model.sym\n", ScratchDir::listingOf(dir));
}

// A disk that fills up in the middle of the save.
TEST_F(SaveFailureTest, FullDiskKeepsTheOldFile) {
  const std::string dir = subdirectory("small");
  TmpfsMount tmpfs(dir, "size=64k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "a small tmpfs needs root";
  const std::string path = dir + "/model.sym";
  const std::string old = saveOld(path);
  grow();
  expectNotWritten(saveSymbols(set_));
  EXPECT_EQ(old, ScratchDir::read(path));
  EXPECT_EQ("model.sym\n", ScratchDir::listingOf(dir));
  // The failed save gave its space back: a small save fits again.
  ASSERT_EQ(RFSYM_OK, clearSymbols(set_));
  ASSERT_EQ(RFSYM_OK, addSymbol(set_, "c", "3"));
  ASSERT_EQ(RFSYM_OK, saveSymbols(set_));
  EXPECT_EQ(">  -1  -1  -1  -1  -1\r\nc=3\r\n", ScratchDir::read(path));
}

// Targets that no user can write, root included.
TEST_F(SaveFailureTest, UnwritableTargets) {
  ScratchDir::write(dir_.file("plain"), "not a directory\n");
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
  EXPECT_EQ("folder\nplain\n", dir_.listing());
  EXPECT_EQ("", ScratchDir::listingOf(dir_.file("folder")));
  EXPECT_EQ("not a directory\n", ScratchDir::read(dir_.file("plain")));
}

}  // namespace
}  // namespace rfsym::testing
