// The frequency file: its name beside the set file, and its text format as
// the library's reader takes it.
#include <cmath>
#include <string>
#include <vector>

#include "freq_fixture.h"

namespace rfsym::testing {
namespace {

using frequency::FreqTable;
using namespace frequency;  // the result codes

// ---- Name rule ------------------------------------------------------------

struct NameCase {
  const char* setFile;
  int table;
  const char* expected;
};

constexpr NameCase kNames[] = {
    {"filter.sym", 0, "filter.fr0"},
    {"filter.sym", 3, "filter.fr3"},
    {"filter.sym", 12, "filter.fr12"},
    {"filter", 3, "filter.fr3"},                         // no extension
    {"filter.", 3, "filter.fr3"},                        // only the final period goes
    {"filter.sym.bak", 3, "filter.sym.fr3"},             // only the last extension goes
    {"run.v2/filter", 3, "run.v2/filter.fr3"},           // a period in a directory is kept
    {"/data/run.v2/filter.sym", 7, "/data/run.v2/filter.fr7"},
    {"run.v2\\filter", 3, "run.v2\\filter.fr3"},
    {"d.x:filter", 3, "d.x:filter.fr3"},                 // a drive colon ends the directory part
    {"dir/", 1, "dir/.fr1"},
    {"dir/.hidden", 1, "dir/.fr1"},                      // the period after the last separator counts
    {"", 3, ".fr3"},                                     // an unsaved set: the current directory
    {"x.sym", 2147483647, "x.fr2147483647"},
};

TEST_F(EngineTest, FrequencyFileIsNamedAfterTheSetFile) {
  int set = -1;
  ASSERT_EQ(newSymbols(&set), 0);
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(std::string(c.setFile) + " table " + std::to_string(c.table));
    defaultEngine().sets.working->fileName = c.setFile;
    EXPECT_EQ(frequency::freqFileName(defaultEngine(), c.table), c.expected);
  }
}

// ---- Text format ------------------------------------------------------------

struct ParseCase {
  const char* label;
  std::string text;
  int code;
  std::size_t width;
  std::vector<double> values;  // the rows kept, one after another
};

const std::vector<double> kThreeRows = {1, 10, 20, 2, 11, 21, 3, 12, 22};

const ParseCase kParses[] = {
    {"spaces", "1 10 20\n2 11 21\n3 12 22\n", kTableReady, 3, kThreeRows},
    {"tabs", "1\t10\t20\n2\t11\t21\n3\t12\t22\n", kTableReady, 3, kThreeRows},
    {"many blanks", "  1   10 \t 20  \n2 11    21\n\t3 12 22\t\n", kTableReady, 3, kThreeRows},
    {"blank lines", "\n\n1 10 20\n\n \t \n2 11 21\n\n3 12 22\n\n\n", kTableReady, 3, kThreeRows},
    {"no final line end", "1 10 20\n2 11 21\n3 12 22", kTableReady, 3, kThreeRows},
    {"trailing blanks, no line end", "1 10 20\n2 11 21\n3 12 22 \t", kTableReady, 3, kThreeRows},
    {"frequency 0 first", "0 5\n1 6\n", kTableReady, 2, {0, 5, 1, 6}},
    {"minus zero is not negative", "-0 5\n1 6\n", kTableReady, 2, {0, 5, 1, 6}},
    {"values may be negative", "1 -5 -1e3\n2 +4 .5\n", kTableReady, 3, {1, -5, -1000, 2, 4, 0.5}},
    {"longest leading number", "1.5GHz 1,5 word 2e1x 3e+ .5.5\n", kTableReady, 6, {1.5, 1, 0, 20, 3, 0.5}},
    {"heading of words", "freq a b\n1 10 20\n", kTableReady, 3, {0, 0, 0, 1, 10, 20}},
    {"heading then frequency 0", "freq a b\n0 10 20\n", kNonIncreasing, 0, {}},
    {"heading of another width", "freq a\n1 10 20\n", kBadFormat, 0, {}},
    {"negative first frequency", "-1 5\n1 6\n", kNegativeFrequency, 0, {}},
    {"negative later frequency", "1 5\n-2 6\n", kNegativeFrequency, 0, {}},
    {"equal frequencies", "1 5\n2 6\n2 7\n", kNonIncreasing, 0, {}},
    {"falling frequency", "2 5\n1 6\n", kNonIncreasing, 0, {}},
    {"a token short", "1 10 20\n2 11 21\n3 12\n4 13 23\n", kBadFormat, 0, {}},
    {"a token too many", "1 10\n2 11 21\n", kBadFormat, 0, {}},
    {"short last row, no line end", "1 10 20\n2 11", kBadFormat, 0, {}},
    {"frequency checked before the width", "1 10 20\n0 5\n", kNonIncreasing, 0, {}},
    {"negative checked before the width", "1 10 20\n-3\n", kNegativeFrequency, 0, {}},
    {"empty text", "", kEmptyFile, 0, {}},
    {"only blank lines", "\n  \n\t\n\n", kEmptyFile, 0, {}},
    {"one column keeps its rows", "1\n2\n3\n", kEmptyFile, 1, {1, 2, 3}},
    {"one column, then wider", "1\n2 5\n", kBadFormat, 0, {}},
    {"one row", "5 50 500", kTableReady, 3, {5, 50, 500}},
    {"infinite value", "1 1e999\n", kTableReady, 2, {1, HUGE_VAL}},
    {"infinite frequency ends the rising", "1e999 1\n2e999 2\n", kNonIncreasing, 0, {}},
    {"a NUL byte is part of a token", std::string("1 2\0x 3\n", 8), kTableReady, 3, {1, 2, 3}},
    {"CR LF line ends", "1 10\r\n2 20\r\n", kTableReady, 2, {1, 10, 2, 20}},
    {"byte 26 ends the text", "1 10\n2 20\n\x1a" "1 5\n", kTableReady, 2, {1, 10, 2, 20}},
};

// Each text is the file of a table of its own, read by the reader FREQTAB
// uses.
TEST_F(FreqTest, TableFileRowsAndCodes) {
  openSet("m.sym");
  int n = 0;
  for (const ParseCase& c : kParses) {
    SCOPED_TRACE(c.label);
    write("m.fr" + std::to_string(n), c.text);
    EXPECT_EQ(load(n), c.code);
    const FreqTable* t = table(n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->values, c.values);
    ++n;
  }
}

// A token is read whole however long it is: cut at 127 characters, the
// number below would be 2e126 and the last row's 1 would be lost.
TEST_F(FreqTest, TableFileTokensAreReadWhole) {
  std::string big = "2" + std::string(199, '0');
  std::string tiny = "0." + std::string(300, '0') + "1";
  openSet("m.sym");
  write("m.fr0", "1 " + big + "\n2 " + tiny + "\n");
  ASSERT_EQ(load(0), kTableReady);
  const FreqTable* t = table(0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->rowCount(), 2u);
  EXPECT_EQ(t->at(0, 1), 2e199);
  EXPECT_EQ(t->at(1, 1), 1e-301);
}

}  // namespace
}  // namespace rfsym::testing
