// The reduce record of an expression.
#include <gtest/gtest.h>

#include <string>

#include "textservices/textservices.h"

namespace {

using rfsym::textservices::reduceRecord;

struct ReduceCase {
  const char* expression;
  const char* record;
};

TEST(ReduceRecord, FirstTokenRestAndKind) {
  const ReduceCase cases[] = {
      {"2*a", "|*a|2| 2"},
      {"-x1", "||x1| 1"},
      {"  3.5 ", "||3.5| 0"},
      {"(a)", "|(a)|| 2"},
      {"", "||| 1"},
      {"+", "||| 1"},
      {".5", "||0.5| 0"},            // a leading point gets its 0
      {"12abc", "|abc|12| 2"},
      {"1.2.3e+4x", "|x|1.2.3e+4| 2"},
      {"--3", "|-3|| 2"},            // only one sign is skipped
      {"a b", "||ab| 1"},            // blanks go wherever they stand
      {"\x81w\x7f", "||w\x7f| 1"},   // 0x80 up is blank, 0x7F is not
      {"SIN(1)", "|(1)|SIN| 2"},
      {"x;y", "||x;y| 1"},           // ";" is no delimiter here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(reduceRecord(c.expression), c.record);
  }
}

// A token of any length is reported whole.
TEST(ReduceRecord, LongTokens) {
  std::string name(3000, 'n');
  EXPECT_EQ(reduceRecord(name + "+1"), "|+1|" + name + "| 2");
}

}  // namespace
