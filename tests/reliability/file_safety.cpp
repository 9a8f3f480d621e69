// What a host stores must come back from the file it saves: a comment may
// hold any byte the host gives it, yet no byte of it may end the line or the
// file early and cost the symbols after it.
#include <gtest/gtest.h>

#include <string>

#include "reliability/host.h"
#include "support/scratch_dir.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {
namespace {

class FileSafetyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
  }
  ScratchDir dir_;
};

TEST_F(FileSafetyTest, CommentBytesDoNotBreakTheFile) {
  struct Case {
    const char* what;
    std::string comment;
  } cases[] = {
      {"a line feed", "first\nx=5"},
      {"a carriage return and a line feed", "first\r\nx=5"},
      {"a carriage return", "fi\rrst"},
      {"the end-of-file byte", std::string("first") + char(26) + "rest"},
      {"a line feed at the end", "first\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rfsym::resetEngine();
    const std::string path = dir_.file("model.sym");
    int set = -1;
    ASSERT_EQ(RFSYM_OK, newSymbols(&set));
    ASSERT_EQ(RFSYM_OK, addSymbol(set, "a", "1"));
    ASSERT_EQ(RFSYM_OK, addSymbol(set, "b", ("a*2;" + c.comment).c_str()));
    ASSERT_EQ(RFSYM_OK, addSymbol(set, "c", "b+1"));
    ASSERT_EQ(RFSYM_OK, saveAsSymbols(set, path.c_str()));

    int again = -1;
    ASSERT_EQ(RFSYM_OK, openSymbols(path.c_str(), &again));
    int count = 0;
    ASSERT_EQ(RFSYM_OK, getSymbolsCount(again, &count));
    EXPECT_EQ(3, count);
    const char* names[] = {"a", "b", "c"};
    const double values[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
      char name[16];
      double v = 0;
      ASSERT_EQ(RFSYM_OK, getSymbolName(again, i, name, sizeof name));
      EXPECT_STREQ(names[i], name);
      ASSERT_EQ(RFSYM_OK, getSymbolValueX(again, i, &v));
      EXPECT_EQ(values[i], v);
    }
    char expression[64];
    ASSERT_EQ(RFSYM_OK, getSymbolExpression(again, "b", expression, sizeof expression));
    EXPECT_EQ(0, std::string(expression).rfind("a*2;fi", 0)) << expression;
  }
}

}  // namespace
}  // namespace rfsym::testing
