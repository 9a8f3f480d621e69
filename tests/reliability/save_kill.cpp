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

// Kills kTrials saves of newText over oldText at path and checks what each
// leaves; the file is put back to oldText before every trial.
Outcome killTrials(const ScratchDir& dir, const std::string& path, const std::string& oldText,
                   const std::string& newText, const std::function<void()>& save) {
  const std::string leftover = platform::detail::leftoverName(path);
  const std::string leftoverFile = leftover.substr(leftover.rfind('/') + 1);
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
    ++o.leftovers;
    EXPECT_EQ(listing, leftoverFile + "\nmodel.sym\n");
    struct stat st {};
    EXPECT_EQ(::stat(leftover.c_str(), &st), 0);
    // A copy is readable by its owner only until it is complete and takes
    // the old file's mode.
    if ((st.st_mode & 07777) != 0600) {
      EXPECT_EQ(ScratchDir::read(leftover), newText);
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

}  // namespace
}  // namespace rfsym::testing
