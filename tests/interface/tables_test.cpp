// The tables a checker asks about: the built-ins with the argument counts
// their calls are meant to have, held against what the language does, and
// the frequencies a set's frequency table spans.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "rfsym.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    e = rfsym_engine_new();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(rfsym_FreqFunction(e, [](void* user) { return *static_cast<double*>(user); }, &ghz),
              RFSYM_OK);
    ASSERT_EQ(rfsym_openSymbols(e, dir.file("filt.sym").c_str(), &set), RFSYM_OK);
  }
  void TearDown() override { rfsym_engine_free(e); }

  std::map<std::string, rfsym_builtin_info> builtins() {
    std::map<std::string, rfsym_builtin_info> out;
    for (int i = 0; i < rfsym_builtinCount(); ++i) {
      rfsym_builtin_info info{};
      EXPECT_EQ(rfsym_builtinInfo(i, &info), RFSYM_OK);
      out[info.name] = info;
    }
    return out;
  }
  int lastCode() { return rfsym_getLastErrorMsg(e, nullptr, 0); }
  void clearLastError() {
    char buffer[RFSYM_MESSAGE_LENGTH + 1];
    rfsym_getLastErrorMsg(e, buffer, sizeof buffer);
  }
  std::string warningFile() {
    char buffer[512];
    EXPECT_EQ(rfsym_warningFile(e, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }

  ScratchDir dir;
  rfsym_engine* e = nullptr;
  int set = -1;
  double ghz = 2.0;
};

TEST_F(Tables, EachBuiltInHasTheArgumentCountsOfItsForm) {
  struct Case {
    const char* name;
    int least, most;
  };
  const Case cases[] = {
      {"ABS", 1, 1},  {"PI", 1, 1},  {"IF", 3, 3},   {"ATAN2", 2, 2},   {"LT", 2, 2},
      {"GT", 2, 2},   {"MIN", 1, 17}, {"OR", 1, 17}, {"FREQTAB", 1, 2}, {"FREQ", 0, 0},
      {"C0", 0, 0},   {"R_CIRC", 1, 1}, {"ROUND", 1, 1},
  };
  std::map<std::string, rfsym_builtin_info> table = builtins();
  EXPECT_EQ(table.size(), 37u) << "a name given twice";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(table.count(c.name), 1u);
    EXPECT_EQ(table[c.name].minArguments, c.least);
    EXPECT_EQ(table[c.name].maxArguments, c.most);
  }
}

// Every name is a built-in the language knows, the ones that may be called
// with empty parentheses are those whose least count is 0, and a call keeps
// as many arguments as the most any built-in takes.
TEST_F(Tables, TheArgumentCountsAgreeWithTheLanguage) {
  for (const auto& [name, info] : builtins()) {
    SCOPED_TRACE(name);
    EXPECT_LE(info.minArguments, info.maxArguments);
    EXPECT_LE(info.maxArguments, 17);
    double v = 0;
    clearLastError();
    ASSERT_EQ(rfsym_calculateExpression(e, set, (name + "(1)").c_str(), &v), RFSYM_OK);
    EXPECT_NE(lastCode(), RFSYM_ERR_UNKNOWN_FUNCTION);
    int status = rfsym_calculateExpression(e, set, (name + "()").c_str(), &v);
    EXPECT_EQ(status == RFSYM_OK, info.minArguments == 0);
  }
  std::string seventeen = "MAX(1";
  for (int i = 2; i <= 17; ++i) seventeen += "," + std::to_string(i);
  double v = 0;
  ASSERT_EQ(rfsym_calculateExpression(e, set, (seventeen + ")").c_str(), &v), RFSYM_OK);
  EXPECT_EQ(v, 17.0);
}

TEST_F(Tables, TheBuiltInExportsCheckWhatTheyAreGiven) {
  EXPECT_EQ(rfsym_builtinCount(), 37);
  rfsym_builtin_info info;
  std::memset(&info, 0x5A, sizeof info);
  rfsym_builtin_info untouched = info;
  EXPECT_EQ(rfsym_builtinInfo(0, nullptr), RFSYM_MISUSE);
  for (int index : {-1, 37, 1 << 30}) {
    EXPECT_EQ(rfsym_builtinInfo(index, &info), RFSYM_NO_SYMBOL) << index;
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << index;
  }
  ASSERT_EQ(rfsym_builtinInfo(36, &info), RFSYM_OK);
  EXPECT_STREQ(info.name, "C0");
}

TEST_F(Tables, ATablesRangeIsItsFirstAndLastFrequency) {
  std::string table = dir.file("filt.fr2");
  ScratchDir::write(table, "1 10\n2 20 \n5.5 50\n");
  double first = -1, last = -1;
  ASSERT_EQ(rfsym_freqTableRange(e, set, 2, &first, &last), RFSYM_OK);
  EXPECT_EQ(first, 1.0);
  EXPECT_EQ(last, 5.5);
  // Read into the set's cache, as FREQTAB reads it: the file is no longer needed.
  ASSERT_EQ(std::remove(table.c_str()), 0);
  double v = 0;
  ASSERT_EQ(rfsym_calculateExpression(e, set, "FREQTAB(2)", &v), RFSYM_OK);
  EXPECT_EQ(v, 20.0);
  EXPECT_EQ(lastCode(), 0);
}

TEST_F(Tables, ATableThatCannotBeReadHasNoRange) {
  struct Case {
    int table;
    const char* content;  // null: no file
    int code;
  };
  const Case cases[] = {
      {3, nullptr, RFSYM_ERR_FREQ_NO_FILE},
      {-1, nullptr, RFSYM_ERR_FREQ_NO_STRUCTURE},
      {4, "1 2\n3\n", RFSYM_ERR_FREQ_BAD_FORMAT},
      {5, "1\n2\n", RFSYM_ERR_FREQ_EMPTY_FILE},
      {6, "", RFSYM_ERR_FREQ_EMPTY_FILE},
      {7, "-1 2\n", RFSYM_ERR_FREQ_NEGATIVE},
      {8, "2 1\n1 2\n", RFSYM_ERR_FREQ_NON_INCREASING},
  };
  for (const Case& c : cases) {
    std::string file = c.table >= 0 ? dir.file("filt.fr" + std::to_string(c.table)) : "";
    SCOPED_TRACE(file);
    if (c.content) ScratchDir::write(file, c.content);
    // Asked twice: a table refused once stays refused.
    for (int time = 0; time < 2; ++time) {
      double first = -7, last = -7;
      clearLastError();
      EXPECT_EQ(rfsym_freqTableRange(e, set, c.table, &first, &last), RFSYM_FAILED);
      EXPECT_EQ(lastCode(), c.code);
      EXPECT_EQ(warningFile(), file);
      EXPECT_EQ(first, -7);
      EXPECT_EQ(last, -7);
    }
  }
  double first = 0, last = 0;
  EXPECT_EQ(rfsym_freqTableRange(e, set, 2, nullptr, &last), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_freqTableRange(e, set, 2, &first, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_freqTableRange(nullptr, set, 2, &first, &last), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_freqTableRange(e, 200, 2, &first, &last), RFSYM_BAD_SET);
}

}  // namespace
}  // namespace rfsym::testing
