// Sets bound to files as a host uses them: open, reload, save, save as,
// recalculate, the unit codes, and saves that fail without harm.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "rfsym.h"
#include "support/engine_fixture.h"
#include "support/interfaces.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

// RFSYM_FIXTURES has to be a string literal, as it is joined with the next one at compile time.
// Tests that save work on a copy from copyOf, so that the fixtures themselves stay unchanged.
std::string fixture(const char* name) { return std::string(RFSYM_FIXTURES "/symbols/") + name; }

// The tests share no set: each opens its own and keeps the number. What the fixture provides is a
// scratch directory for the files they write.
class SetFiles : public InterfaceTest {
 protected:
  ScratchDir dir;

  void SetUp() override {
    InterfaceTest::SetUp();
    ASSERT_TRUE(dir.ok());
  }
  int count(int set) {
    int n = -1;
    EXPECT_EQ(getSymbolsCount(set, &n), 0);
    return n;
  }
  double value(int set, const char* name) {
    double v = -999.0;
    EXPECT_EQ(getSymbolValue(set, name, &v), 0) << name;
    return v;
  }
  std::string message() { return lastMessage(); }
  // A copy of a fixture in the scratch directory.
  std::string copyOf(const char* name) {
    // The copy keeps the fixture's name, which is why directory listings below expect names such
    // as "crlf.sym".
    std::string path = dir.file(name);
    ScratchDir::write(path, ScratchDir::read(fixture(name)));
    return path;
  }
};

TEST_P(SetFiles, OpeningAMissingFileGivesAnEmptySetBoundToItsName) {
  std::string path = dir.file("new.sym");
  int set = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &set), 0);
  EXPECT_EQ(count(set), 0);
  // Opening only remembers the name. The file comes into being with the first save.
  EXPECT_FALSE(ScratchDir::exists(path));
  ASSERT_EQ(addSymbol(set, "a", "1"), 0);
  EXPECT_EQ(saveSymbols(set), 0);
  // The first line holds the five unit codes, which are -1 as long as none were set. The symbols
  // follow, one to a line, and each line ends in \r\n.
  EXPECT_EQ(ScratchDir::read(path), ">  -1  -1  -1  -1  -1\r\na=1\r\n");
}

TEST_P(SetFiles, OpeningAFileReadsItsSymbolsAndUnitCodes) {
  int set = -1;
  ASSERT_EQ(openSymbols(fixture("crlf.sym").c_str(), &set), 0);
  EXPECT_EQ(count(set), 3);
  EXPECT_EQ(value(set, "u"), 4.0);
  char name[8];
  // Opening leaves a symbol current, so a host can read it without navigating first.
  ASSERT_EQ(getCurrentSymbolName(set, name, sizeof name), 0);
  EXPECT_EQ(std::string(name), "w");
  int units[5] = {};
  ASSERT_EQ(getSymbolUnit(set, units), 0);
  EXPECT_EQ(std::vector<int>(units, units + 5), (std::vector<int>{3, 1, 2, 0, 5}));
}

TEST_P(SetFiles, ANullFileNameOpensAnEmptySetWithoutAName) {
  int set = -1;
  ASSERT_EQ(openSymbols(nullptr, &set), 0);
  EXPECT_EQ(count(set), 0);
  // Opening with a null name succeeds; the missing name matters only when the set is to be saved.
  EXPECT_EQ(saveSymbols(set), 1);
  EXPECT_EQ(message(), "Symbol file can not be written");
}

TEST_P(SetFiles, ASetWithoutAFileNameIsNotSavedUntilSavedAs) {
  int set = -1;
  ASSERT_EQ(newSymbols(&set), 0);
  ASSERT_EQ(addSymbol(set, "a", "1"), 0);
  int code = 0;
  EXPECT_EQ(saveSymbols(set), 1);
  EXPECT_EQ(message(), "Symbol file can not be written");
  EXPECT_EQ(dir.listing(), "");
  std::string path = dir.file("named.sym");
  EXPECT_EQ(saveAsSymbols(set, path.c_str()), 0);
  EXPECT_EQ(ScratchDir::read(path), ">  -1  -1  -1  -1  -1\r\na=1\r\n");
  ASSERT_EQ(addSymbol(set, "b", "a+1"), 0);
  EXPECT_EQ(saveSymbols(set), 0) << "the set keeps the name it was saved as";
  EXPECT_EQ(ScratchDir::read(path), ">  -1  -1  -1  -1  -1\r\na=1\r\nb=a+1\r\n");
  // A failed save as is not without effect here: the null replaces the name the set had, so the
  // plain save after it fails too, although it worked before.
  EXPECT_EQ(saveAsSymbols(set, nullptr), 1);
  lastMessage(&code);
  EXPECT_EQ(code, 25);
  EXPECT_EQ(saveSymbols(set), 1) << "a null name left the set without a file";
}

TEST_P(SetFiles, TwoSetsOfOneFileAreIndependent) {
  std::string path = copyOf("undo.sym");
  int first = -1, second = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &first), 0);
  ASSERT_EQ(openSymbols(path.c_str(), &second), 0);
  ASSERT_NE(first, second);
  // r is 3 in this file, so s is 6, which the second set shows only after it has read the file
  // again.
  ASSERT_EQ(addSymbol(first, "s", "r*2"), 0);
  ASSERT_EQ(saveSymbols(first), 0);
  EXPECT_EQ(count(first), 4);
  EXPECT_EQ(count(second), 3) << "saving one set does not change the other";
  ASSERT_EQ(reloadSymbols(second), 0);
  EXPECT_EQ(count(second), 4);
  EXPECT_EQ(value(second, "s"), 6.0);
}

TEST_P(SetFiles, ReloadReplacesTheSymbolsByTheFile) {
  std::string path = copyOf("lf.sym");
  int set = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &set), 0);
  // This symbol exists only in memory, so the reload must drop it. Changes that were not saved are
  // lost without any error.
  ASSERT_EQ(addSymbol(set, "extra", "1"), 0);
  ASSERT_EQ(lastCurrentSymbol(set), 0);
  ASSERT_EQ(reloadSymbols(set), 0);
  EXPECT_EQ(count(set), 3);
  EXPECT_EQ(isSymbol(set, "extra"), 30);
  char name[8];
  ASSERT_EQ(getCurrentSymbolName(set, name, sizeof name), 0);
  EXPECT_EQ(std::string(name), "w");
  int unnamed = -1;
  ASSERT_EQ(newSymbols(&unnamed), 0);
  ASSERT_EQ(addSymbol(unnamed, "a", "1"), 0);
  ASSERT_EQ(reloadSymbols(unnamed), 0);
  EXPECT_EQ(count(unnamed), 0) << "no file: the set is empty";
}

TEST_P(SetFiles, ClearKeepsTheFileName) {
  std::string path = copyOf("lf.sym");
  int set = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &set), 0);
  ASSERT_EQ(clearSymbols(set), 0);
  EXPECT_EQ(count(set), 0);
  // The three symbols can only come from the file, which shows that clearing neither wrote to it
  // nor forgot its name.
  ASSERT_EQ(reloadSymbols(set), 0);
  EXPECT_EQ(count(set), 3);
}

TEST_P(SetFiles, UnitCodesAreOneRecordForAllSets) {
  int a = -1, b = -1;
  ASSERT_EQ(newSymbols(&a), 0);
  ASSERT_EQ(newSymbols(&b), 0);
  int units[5] = {9, 9, 9, 9, 9};
  ASSERT_EQ(getSymbolUnit(a, units), 0);
  EXPECT_EQ(std::vector<int>(units, units + 5), (std::vector<int>{-1, -1, -1, -1, -1}));
  const int codes[5] = {3, 1, 2, 0, 5};
  // The codes are set through b and read through a. A host that changes them for one set changes
  // what every other set writes into its file.
  ASSERT_EQ(setSymbolUnit(b, codes), 0);
  ASSERT_EQ(getSymbolUnit(a, units), 0);
  EXPECT_EQ(std::vector<int>(units, units + 5), (std::vector<int>{3, 1, 2, 0, 5}));
  std::string path = dir.file("u.sym");
  ASSERT_EQ(saveAsSymbols(a, path.c_str()), 0);
  // The first three codes stand in another order in the file than in the array: 3, 1, 2 is written
  // as 1 2 3, while the last two keep their places.
  EXPECT_EQ(ScratchDir::read(path), ">  1  2  3  0  5\r\n");
}

TEST_P(SetFiles, RecalculateReportsAFailureOnlyThroughTheLastError) {
  int set = -1;
  ASSERT_EQ(openSymbols(fixture("divzero.sym").c_str(), &set), 0);
  // A symbol that fails while the file is read does not stop the opening; it stays in the set with
  // the value 0.
  EXPECT_EQ(value(set, "z"), 0.0);
  ASSERT_EQ(setSymbolValue(set, "a", 5), 0);  // fails at z: a keeps 2
  EXPECT_EQ(lastError(), 8);
  // Cleared so that the 8 below comes from the recalculation and not from the failed change before
  // it.
  engineUnderTest().error.set(0);
  EXPECT_EQ(recalculateSymbols(set), 0);
  EXPECT_EQ(lastError(), 8);
  EXPECT_EQ(value(set, "b"), 3.0) << "b stands after the failure and keeps its value";
}

// The undo paths on a set read from a file: nothing of it reaches the file.
TEST_P(SetFiles, UndoneChangesLeaveTheSetAndItsFileAsTheyWere) {
  std::string path = copyOf("undo.sym");
  const std::string before = ScratchDir::read(path);
  int set = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &set), 0);

  // The three refusals that follow are a definition that uses a later symbol, the deletion of a
  // symbol in use and its renaming. Each must leave no trace, or the saved file would differ from
  // the one read.
  ASSERT_EQ(findCurrentSymbol(set, "q"), 0);
  EXPECT_EQ(insertSymbolBeforeCurrent(set, "s", "r*2"), 0);
  EXPECT_EQ(lastError(), 15);
  ASSERT_EQ(firstCurrentSymbol(set), 0);
  EXPECT_EQ(deleteCurrentSymbol(set), 1);
  EXPECT_EQ(lastError(), 16);
  EXPECT_EQ(setCurrentSymbol(set, "x=1"), 1);
  EXPECT_EQ(message(), "Symbol 'p' can not be renamed");

  EXPECT_EQ(count(set), 3);
  EXPECT_EQ(value(set, "r"), 3.0);
  // The save has to work: the comparison is about what the set holds now, and a refused save would
  // leave the old file and prove nothing.
  ASSERT_EQ(saveSymbols(set), 0);
  EXPECT_EQ(ScratchDir::read(path), before);
}

TEST_P(SetFiles, EmptyNamedSymbolsAreLeftOutOfTheFile) {
  std::string path = dir.file("gaps.sym");
  int set = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &set), 0);
  ASSERT_EQ(addSymbol(set, "a", "1"), 0);
  // Puts a symbol without a name between a and b, while b loses its name later by being cleared.
  // Both kinds have to be missing from the file.
  ASSERT_EQ(newSymbolAfterCurrent(set), 0);
  ASSERT_EQ(addSymbol(set, "b", "a+1"), 0);
  ASSERT_EQ(findCurrentSymbol(set, "b"), 0);
  ASSERT_EQ(clearCurrentSymbol(set), 0);
  ASSERT_EQ(saveSymbols(set), 0);
  EXPECT_EQ(ScratchDir::read(path), ">  -1  -1  -1  -1  -1\r\na=1\r\n");
}

// ---- Saves that cannot be made -------------------------------------------------------

TEST_P(SetFiles, SavingIntoAReadOnlyDirectoryReports25AndKeepsTheOldFile) {
  std::string sub = dir.file("ro");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  std::string path = sub + "/set.sym";
  ScratchDir::write(path, ScratchDir::read(fixture("crlf.sym")));
  const std::string before = ScratchDir::read(path);
  // With a writable file in a directory that is not writable, a save that wrote straight into the
  // file would succeed. The expected 25 shows that saving needs to create something next to it.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);  // the file alone could be overwritten
  ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
  // Other users must be able to pass through the scratch directory, otherwise the unprivileged
  // call would fail for a different reason than the one tested.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  int set = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &set), 0);
  // Makes the set differ from the file, so a save that went through would be seen in the
  // comparison.
  ASSERT_EQ(addSymbol(set, "extra", "w+1"), 0);

  for (bool saveAs : {false, true}) {
    SCOPED_TRACE(saveAs ? "saveAsSymbols" : "saveSymbols");
    // Status and code are checked inside the call and reduced to one number, 0 meaning that both
    // were as expected. With a null buffer getLastErrorMsg gives the code alone.
    int outcome = runUnprivileged([&] {
      int status = saveAs ? saveAsSymbols(set, path.c_str()) : saveSymbols(set);
      int code = getLastErrorMsg(nullptr, 0);
      return status == 1 && code == 25 ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(ScratchDir::read(path), before);
    // Nothing but the old file may remain, so a save that fails leaves no partial file behind
    // either.
    EXPECT_EQ(ScratchDir::listingOf(sub), "set.sym\n");
  }
}

TEST_P(SetFiles, ASaveCutShortReports25AndKeepsTheOldFile) {
  std::string path = copyOf("crlf.sym");
  const std::string before = ScratchDir::read(path);
  int set = -1;
  ASSERT_EQ(openSymbols(path.c_str(), &set), 0);
  // Each symbol takes about 1009 bytes in the file, as in "big0=1;" with 1000 letters and the line
  // end. Eight of them make about 8 KB, so the limit is hit in the middle of writing.
  const std::string filler = "1;" + std::string(1000, 'c');
  for (int i = 0; i < 8; ++i) {  // the file outgrows the 4 KiB limit below
    std::string name = "big" + std::to_string(i);
    ASSERT_EQ(addSymbol(set, name.c_str(), filler.c_str()), 0);
  }

  int status = runWithFileSizeLimit(4096, [&] { return saveSymbols(set); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(message(), "Symbol file can not be written");
  // The old content is intact although writing had begun, so the new content must not go into the
  // old file before it is complete.
  EXPECT_EQ(ScratchDir::read(path), before);
  EXPECT_EQ(dir.listing(), "crlf.sym\n");
}

// ---- The working state of no set -------------------------------------------------

// The process's current directory for one test, put back when it ends.
class InDirectory {
 public:
  // The directory is changed only if the old one could be read. Otherwise saved_ stays empty and
  // ok() is false, so the process never enters a directory it could not leave again.
  explicit InDirectory(const std::string& path) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer)) saved_ = buffer;
    entered_ = !saved_.empty() && ::chdir(path.c_str()) == 0;
  }
  // As a local of the test body, the object goes before the fixture's scratch directory does, so
  // the process has left that directory by then.
  ~InDirectory() {
    if (entered_ && ::chdir(saved_.c_str()) != 0) std::abort();  // the other tests need it back
  }
  // A copy would change the directory back a second time when it ends, possibly while the first
  // object is still in use.
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  bool ok() const { return entered_; }

 private:
  std::string saved_;
  bool entered_ = false;
};

// While no set is current, -1 names the working state of no set, which never
// has a file name: a host that kept -1 (or closed its set and carries on)
// must not write over a file of the user's, nor be told that it saved.
TEST_P(SetFiles, MinusOneWithNoCurrentSetSavesNothingAndKeepsNoName) {
  std::string user = copyOf("crlf.sym");
  const std::string before = ScratchDir::read(user);
  std::string fresh = dir.file("fresh.sym");
  int set = -1;
  ASSERT_EQ(openSymbols(user.c_str(), &set), 0);
  // Closing the set leaves none current, which is what gives -1 its special meaning in the calls
  // below.
  ASSERT_EQ(closeSymbols(set), 0);
  ASSERT_EQ(addSymbol(-1, "a", "1"), 0);
  struct Case {
    const char* label;
    std::function<int()> save;
  };
  // The order matters: a plain save follows each save as, to show that the refused name was not
  // kept. If it had been, that save would write the file.
  const Case cases[] = {
      {"save", [this] { return saveSymbols(-1); }},
      {"save as the user's file", [&] { return saveAsSymbols(-1, user.c_str()); }},
      {"save then", [this] { return saveSymbols(-1); }},
      {"save as a new file", [&] { return saveAsSymbols(-1, fresh.c_str()); }},
      {"save after that", [this] { return saveSymbols(-1); }},
      {"save as null", [this] { return saveAsSymbols(-1, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    lastMessage();  // each case starts from an empty last error
    EXPECT_EQ(c.save(), 1);
    int code = -1;
    EXPECT_EQ(lastMessage(&code), "Symbol file can not be written");
    EXPECT_EQ(code, 25);
    EXPECT_EQ(ScratchDir::read(user), before);
    EXPECT_EQ(dir.listing(), "crlf.sym\n");
    EXPECT_EQ(count(-1), 1) << "the symbols stay where they were";
  }
  // Reloading behaves as for a set without a file name: it empties, and the
  // user's file is not read in.
  EXPECT_EQ(reloadSymbols(-1), 0);
  EXPECT_EQ(count(-1), 0);
  EXPECT_EQ(ScratchDir::read(user), before);
}

// A table of the working state of no set is named after the empty set file
// name: ".fr<n>" in the current directory, also after a refused save as.
TEST_P(SetFiles, MinusOneReadsItsTablesFromTheEmptySetName) {
  ScratchDir::write(dir.file(".fr0"), "1 10\n2 20\n");
  // The two tables differ in their values, so the result tells which one was read: 10 from ".fr0",
  // or 77 if the refused name had been kept.
  ScratchDir::write(dir.file("model.fr0"), "1 77\n2 88\n");
  InDirectory here(dir.path());
  ASSERT_TRUE(here.ok());
  int set = -1;
  ASSERT_EQ(newSymbols(&set), 0);
  ASSERT_EQ(closeSymbols(set), 0);
  // The name is relative, so a save that went through would create the file in the scratch
  // directory, where the last check looks for it.
  EXPECT_EQ(saveAsSymbols(-1, "model.sym"), 1);
  double v = 0;
  ASSERT_EQ(calculateExpression(-1, "FREQTAB(0,1)", &v), 0);
  EXPECT_EQ(v, 10.0);
  EXPECT_FALSE(ScratchDir::exists(dir.file("model.sym")));
}

}  // namespace
// Has to come after the fixture class it names; it makes the tests of this suite run.
RFSYM_BOTH_INTERFACES(SetFiles);

}  // namespace rfsym::testing
