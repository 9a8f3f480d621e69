// A save killed at any moment leaves the complete old file or the complete
// new one, and beside it at most the one hidden copy that the next save
// removes (readable by its owner only).  Each trial is a child that saves a
// large set and is killed after a random delay within one save's time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/textfile.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

constexpr int kTrials = 200;

// A set's file text: count symbols with long comments that tell the
// versions apart.
std::string largeSet(char mark, int count) {
  std::string text = ">  -1  -1  -1  -1  -1\r\n";
  const std::string comment(900, mark);
  for (int i = 0; i < count; ++i) text += "s" + std::to_string(i) + "=" + std::to_string(i) + ";" + comment + "\r\n";
  return text;
}

// Runs save in a child and kills it after delay.
void killedSave(const std::function<void()>& save, std::chrono::microseconds delay) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    save();
    ::_exit(0);
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
}

// How long one save in a child takes here, from the fork to its end.
std::chrono::microseconds oneSave(const std::function<void()>& save) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    save();
    ::_exit(0);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  auto took = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::microseconds>(took);
}

struct Outcome {
  int old = 0, complete = 0, leftovers = 0;
};

// What a killed save may leave beside model.sym: at most one hidden copy
// and the lock file it held; the copy's name, or "" when none.
std::string leftoverIn(const std::string& listing, const std::string& prefix, const std::string& lock) {
  std::string copy;
  std::size_t copies = 0;
  std::istringstream names(listing);
  for (std::string name; std::getline(names, name);) {
    if (name == "model.sym" || name == lock) continue;
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name << " is no hidden copy of the save";
    copy = name;
    ++copies;
  }
  EXPECT_LE(copies, 1u) << listing;
  return copy;
}

// Kills kTrials saves of newText over oldText at path and checks what each
// leaves; the file is put back to oldText before every trial.
Outcome killTrials(const ScratchDir& dir, const std::string& path, const std::string& oldText,
                   const std::string& newText, const std::function<void()>& save) {
  const std::string prefix = platform::detail::leftoverPrefix(path);
  const std::string prefixFile = prefix.substr(prefix.rfind('/') + 1);
  const std::string lock = platform::detail::lockName(path);
  const std::string lockFile = lock.substr(lock.rfind('/') + 1);
  std::mt19937 random(15);
  ScratchDir::write(path, oldText);
  const auto span = oneSave(save);
  std::uniform_int_distribution<long> delay(0, span.count() * 3 / 2);
  Outcome o;
  for (int trial = 0; trial < kTrials && !::testing::Test::HasFailure(); ++trial) {
    SCOPED_TRACE(trial);
    ScratchDir::write(path, oldText);
    killedSave(save, std::chrono::microseconds(delay(random)));
    const std::string now = ScratchDir::read(path);
    EXPECT_TRUE(now == oldText || now == newText) << "a file of " << now.size() << " bytes";
    (now == oldText ? o.old : o.complete)++;
    const std::string listing = dir.listing();
    if (listing == "model.sym\n") continue;
    const std::string copy = leftoverIn(listing, prefixFile, lockFile);
    if (!copy.empty()) {
      ++o.leftovers;
      struct stat st {};
      EXPECT_EQ(::stat(dir.file(copy).c_str(), &st), 0);
      // A copy is readable by its owner only until it is complete and takes
      // the old file's mode.
      if ((st.st_mode & 07777) != 0600) {
        EXPECT_EQ(ScratchDir::read(dir.file(copy)), newText);
      }
    }
    save();  // the next save clears it away
    EXPECT_EQ(dir.listing(), "model.sym\n");
  }
  return o;
}

class SaveKillTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    path_ = dir_.file("model.sym");
  }
  ScratchDir dir_;
  std::string path_;
};

TEST_F(SaveKillTest, AKilledSaveOfASetLeavesTheOldOrTheNewFile) {
  const std::string oldText = largeSet('o', 400);
  const std::string newText = largeSet('n', 500);
  ScratchDir::write(path_, newText);
  int set = -1;
  ASSERT_EQ(RFSYM_OK, openSymbols(path_.c_str(), &set));
  Outcome o = killTrials(dir_, path_, oldText, newText, [set] { saveSymbols(set); });
  // Both ends were reached: the kills fell before and after the rename.
  EXPECT_GT(o.old, 0);
  EXPECT_GT(o.complete, 0);
  RecordProperty("leftovers", o.leftovers);
  RecordProperty("old", o.old);
}

// Where the system has no unnamed files the temporary file is named from
// the start: a kill leaves it more often, and the next save removes it.
TEST_F(SaveKillTest, AKilledSaveThroughANamedCopyLeavesOneFileTheNextSaveRemoves) {
  const std::string oldText = largeSet('o', 400);
  const std::string newText = largeSet('n', 500);
  const std::string path = path_;
  Outcome o = killTrials(dir_, path_, oldText, newText, [&newText, path] {
    platform::detail::writeFileAtomic(path, newText, false);
  });
  EXPECT_GT(o.old, 0);
  EXPECT_GT(o.complete, 0);
  EXPECT_GT(o.leftovers, 0);
}

// Another user's group-writable file in a shared directory, which a new
// file cannot replace with its owner kept: the save is refused, so no kill
// at any moment, and no reader in the middle, ever finds the file torn.
TEST(SaveKillShared, AnotherUsersFileIsNeverTorn) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to set up";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string shared = dir.file("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 02775), 0);
  ASSERT_EQ(::chown(shared.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  const std::string path = shared + "/model.sym";
  const std::string oldText = largeSet('o', 400);
  const std::string newText = largeSet('n', 500);
  auto reset = [&] {
    ScratchDir::write(path, oldText);
    ASSERT_EQ(::chown(path.c_str(), 4242, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  };
  auto save = [&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    platform::writeFileAtomic(path, newText);
  };
  reset();
  const auto span = oneSave(save);
  std::mt19937 random(16);
  std::uniform_int_distribution<long> delay(0, span.count() * 3 / 2);
  int torn = 0, changed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    reset();
    killedSave(save, std::chrono::microseconds(delay(random)));
    const std::string now = ScratchDir::read(path);
    if (now != oldText) ++changed;
    if (now != oldText && now != newText) ++torn;
  }
  EXPECT_EQ(torn, 0) << "of " << kTrials << " killed saves";
  EXPECT_EQ(changed, 0) << "of " << kTrials << " killed saves: the owner keeps the file";
  // No copy stays; a lock file a killed save held may.
  const std::string lock = platform::detail::lockName(path);
  const std::string listing = ScratchDir::listingOf(shared);
  EXPECT_TRUE(listing == "model.sym\n" || listing == lock.substr(lock.rfind('/') + 1) + "\nmodel.sym\n")
      << listing;

  // A reader while saves run sees the whole file each time.
  reset();
  pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    for (int i = 0; i < 50; ++i) platform::writeFileAtomic(path, newText);
    ::_exit(0);
  }
  int partial = 0;
  for (int read = 0; read < 100; ++read) {
    const std::string now = ScratchDir::read(path);
    if (now != oldText && now != newText) ++partial;
  }
  ::waitpid(saver, nullptr, 0);
  EXPECT_EQ(partial, 0) << "of 100 reads";
}

}  // namespace
}  // namespace rfsym::testing
