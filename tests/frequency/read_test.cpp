// Reading frequency files into the current set's cache.
#include <string>
#include <vector>

#include "freq_fixture.h"

namespace rfsym::testing {
namespace {

using namespace frequency;  // the result codes

std::vector<double> rowsOf(const FreqTable* t) { return t ? t->values : std::vector<double>{}; }

const std::vector<double> kThreeRows = {1, 10, 20, 2, 11, 21, 3, 12, 22};

struct FileCase {
  const char* label;
  std::string bytes;
  int code;
  std::vector<double> values;
};

// The file goes through the same text layer as the symbol files.
const FileCase kFiles[] = {
    {"CR LF line ends", "1 10 20\r\n2 11 21\r\n3 12 22\r\n", kTableReady, kThreeRows},
    {"CR LF, no final line end", "1 10 20\r\n2 11 21\r\n3 12 22", kTableReady, kThreeRows},
    {"tabs, blanks and blank lines", "\r\n1\t10  20\r\n\r\n \t\r\n2 11\t21\n3 12 22", kTableReady,
     kThreeRows},
    {"Ctrl-Z after the second of five rows", "1 10\n2 20\n\x1a" "3 30\n4 40\n5 50\n", kTableReady,
     {1, 10, 2, 20}},
    {"Ctrl-Z inside a token", "1 10\n2 2\x1a" "5\n", kTableReady, {1, 10, 2, 2}},
    {"CR inside a token is dropped", "1\r5 7\n20 8\n", kTableReady, {15, 7, 20, 8}},
    {"Ctrl-Z first", "\x1a" "1 10\n", kEmptyFile, {}},
    {"broken row removes the rows before it", "1 10 20\n2 11 21\n3 12\n", kBadFormat, {}},
};

TEST_F(FreqTest, FilesReadThroughTheTextLayer) {
  openSet("filter.sym");
  int n = 0;
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.label);
    write("filter.fr" + std::to_string(n), c.bytes);
    EXPECT_EQ(load(n), c.code);
    EXPECT_EQ(rowsOf(table(n)), c.values);
    ++n;
  }
}

TEST_F(FreqTest, TablesLieBesideTheSetFile) {
  write("filter.fr0", "1 100\n");
  write("filter.fr10", "1 110\n");
  write("filter.fr1", "1 101\n");  // must not be taken for table 10
  openSet("filter.sym");
  EXPECT_EQ(load(0), kTableReady);
  EXPECT_EQ(load(10), kTableReady);
  EXPECT_EQ(rowsOf(table(0)), (std::vector<double>{1, 100}));
  EXPECT_EQ(rowsOf(table(10)), (std::vector<double>{1, 110}));
}

TEST_F(FreqTest, NoRecordGivesNoStructure) {
  openSet("filter.sym");
  write("filter.fr3", "1 10\n");
  EXPECT_EQ(readFreqFile(e(), 3), kNoStructure);  // FREQTAB creates the record first
  EXPECT_EQ(readFreqFile(e(), -1), kNoStructure);
  addFreqTable(e(), -1);
  EXPECT_EQ(e().cache().head, nullptr);
}

TEST_F(FreqTest, MissingFileIsReadOnceItExists) {
  openSet("filter.sym");
  EXPECT_EQ(load(2), kNoFile);
  ASSERT_NE(table(2), nullptr);  // the record stays, empty
  EXPECT_FALSE(table(2)->hasRows());
  write("filter.fr2", "1 10\n2 20\n");
  EXPECT_EQ(readFreqFile(e(), 2), kTableReady);
  EXPECT_EQ(rowsOf(table(2)), (std::vector<double>{1, 10, 2, 20}));
}

TEST_F(FreqTest, UnreadablePathGivesNoFile) {
  openSet("filter.sym");
  std::filesystem::create_directory(path("filter.fr1"));  // a directory of the table's name
  EXPECT_EQ(load(1), kNoFile);
  EXPECT_FALSE(table(1)->hasRows());
}

TEST_F(FreqTest, EmptyFileIsReadAgainAtEveryLookup) {
  openSet("filter.sym");
  write("filter.fr0", "\n \n");
  EXPECT_EQ(load(0), kEmptyFile);
  EXPECT_FALSE(table(0)->hasRows());
  EXPECT_EQ(readFreqFile(e(), 0), kEmptyFile);
  write("filter.fr0", "1 10\n");
  EXPECT_EQ(readFreqFile(e(), 0), kTableReady);
  EXPECT_EQ(rowsOf(table(0)), (std::vector<double>{1, 10}));
}

TEST_F(FreqTest, OneColumnFileReportsOnceAndStays) {
  openSet("filter.sym");
  write("filter.fr0", "1\n2\n3\n");
  EXPECT_EQ(load(0), kEmptyFile);
  remove("filter.fr0");
  EXPECT_EQ(readFreqFile(e(), 0), kTableReady);  // in memory: the file is not read again
  EXPECT_EQ(rowsOf(table(0)), (std::vector<double>{1, 2, 3}));
}

TEST_F(FreqTest, BrokenFileIsReadAgainOnceMended) {
  openSet("filter.sym");
  write("filter.fr0", "1 10\n0 20\n");
  EXPECT_EQ(load(0), kNonIncreasing);
  EXPECT_FALSE(table(0)->hasRows());
  write("filter.fr0", "1 10\n3 20\n");
  EXPECT_EQ(readFreqFile(e(), 0), kTableReady);
}

// A loaded table is kept as read until the set's cache is emptied.
struct CacheCase {
  const char* label;
  void (*change)(int set);
  bool readAgain;
};

const CacheCase kCacheChanges[] = {
    {"nothing", [](int) {}, false},
    {"saveSymbols", [](int set) { saveSymbols(set); }, false},
    {"recalculateSymbols", [](int set) { recalculateSymbols(set); }, false},
    {"another set current and back",
     [](int set) {
       int other = -1, count = 0;
       newSymbols(&other);
       getSymbolsCount(set, &count);
     },
     false},
    {"clearSymbols", [](int set) { clearSymbols(set); }, true},
    {"reloadSymbols", [](int set) { reloadSymbols(set); }, true},
};

TEST_F(FreqTest, LoadedTableChangesOnlyWhenTheCacheIsEmptied) {
  for (const CacheCase& c : kCacheChanges) {
    SCOPED_TRACE(c.label);
    rfsym::resetEngine();
    write("filter.fr1", "1 10\n");
    int set = openSet("filter.sym");
    ASSERT_EQ(load(1), kTableReady);
    write("filter.fr1", "1 99\n");
    c.change(set);
    int count = 0;
    ASSERT_EQ(getSymbolsCount(set, &count), 0);  // set current again
    EXPECT_EQ(load(1), kTableReady);
    EXPECT_EQ(table(1)->at(0, 1), c.readAgain ? 99.0 : 10.0);
  }
}

TEST_F(FreqTest, ClosingReleasesTheTablesAndReopeningReadsThem) {
  write("filter.fr1", "1 10\n");
  int set = openSet("filter.sym");
  ASSERT_EQ(load(1), kTableReady);
  write("filter.fr1", "1 99\n");
  ASSERT_EQ(closeSymbols(set), 0);
  EXPECT_EQ(e().cache().head, nullptr);  // the working state belongs to no set
  openSet("filter.sym");
  EXPECT_EQ(table(1), nullptr);
  EXPECT_EQ(load(1), kTableReady);
  EXPECT_EQ(table(1)->at(0, 1), 99.0);
}

TEST_F(FreqTest, EachSetHasItsOwnTables) {
  write("a/filter.fr2", "1 10\n");
  write("b/filter.fr2", "1 20\n");
  int a = openSet("a/filter.sym");
  ASSERT_EQ(load(2), kTableReady);
  int b = openSet("b/filter.sym");
  EXPECT_EQ(table(2), nullptr);
  ASSERT_EQ(load(2), kTableReady);
  EXPECT_EQ(table(2)->at(0, 1), 20.0);
  remove("a/filter.fr2");  // a's table is cached: switching back needs no file
  int count = 0;
  ASSERT_EQ(getSymbolsCount(a, &count), 0);
  ASSERT_EQ(readFreqFile(e(), 2), kTableReady);
  EXPECT_EQ(table(2)->at(0, 1), 10.0);
  ASSERT_EQ(clearSymbols(a), 0);  // emptying a's cache leaves b's alone
  ASSERT_EQ(getSymbolsCount(b, &count), 0);
  ASSERT_NE(table(2), nullptr);
  EXPECT_EQ(table(2)->at(0, 1), 20.0);
}

TEST_F(FreqTest, SaveAsKeepsCachedTablesAndReadsNewOnesBesideTheNewName) {
  write("old/filter.fr1", "1 10\n");
  write("new/filter.fr1", "1 11\n");
  write("new/filter.fr2", "1 12\n");
  int set = openSet("old/filter.sym");
  ASSERT_EQ(load(1), kTableReady);
  saveAsSymbols(set, path("new/filter.sym").c_str());
  EXPECT_EQ(load(1), kTableReady);
  EXPECT_EQ(table(1)->at(0, 1), 10.0);
  EXPECT_EQ(load(2), kTableReady);
  EXPECT_EQ(table(2)->at(0, 1), 12.0);
}

TEST_F(FreqTest, CacheKeepsOneRecordPerNumberInCreationOrder) {
  openSet("filter.sym");
  for (int n : {5, 1, 5, 9, 1}) addFreqTable(e(), n);
  std::vector<int> numbers;
  for (const FreqTable* f = e().cache().head; f; f = f->next) {
    numbers.push_back(f->number);
    EXPECT_EQ(f->next ? f->next->prev : e().cache().tail, f);
  }
  EXPECT_EQ(numbers, (std::vector<int>{5, 1, 9}));
  EXPECT_EQ(e().cache().head->prev, nullptr);
  clearFreqTables(e());
  EXPECT_EQ(e().cache().head, nullptr);
  EXPECT_EQ(e().cache().tail, nullptr);
  EXPECT_EQ(findFreqTable(e(), 5), nullptr);
}

TEST_F(FreqTest, LargeTableLoadsWhole) {
  constexpr int kRows = 100000;
  std::string text;
  for (int i = 0; i < kRows; ++i) text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  write("filter.fr0", text);
  openSet("filter.sym");
  ASSERT_EQ(load(0), kTableReady);
  ASSERT_EQ(table(0)->rowCount(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(table(0)->at(kRows - 1, 1), 2.0 * (kRows - 1));
}

}  // namespace
}  // namespace rfsym::testing
