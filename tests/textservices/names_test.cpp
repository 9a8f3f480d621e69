// Whole-name search and replace in expression text.
#include <gtest/gtest.h>

#include <string>

#include "textservices/textservices.h"

namespace {

using rfsym::textservices::containsName;
using rfsym::textservices::preparedText;
using rfsym::textservices::replaceName;

struct PreparedCase {
  const char* expression;
  const char* prepared;
};

// The left side of a definition and a ";" comment are cut off, and the rest
// trimmed; text with neither stays as it is.
TEST(PreparedText, CutsDefinitionAndComment) {
  const PreparedCase cases[] = {
      {"w=a^2;area", "a^2"}, {" w = a ^2 ; c", "a ^2"}, {"a=b=c", "b=c"},
      {"x;y=z", "z"},         // the "=" is looked for first, even in a comment
      {"b+1;a", "b+1"},       {" a ", " a "}, {"=", ""}, {";", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(preparedText(c.expression), c.prepared);
  }
}

struct ContainsCase {
  const char* expression;
  const char* name;
  bool found;
};

// Both parentheses, blank and the operators delimit on both sides.
TEST(ContainsName, FindsWholeNamesOnly) {
  const ContainsCase cases[] = {
      {"a", "a", true},        {"2*a+1", "a", true},   {"a(1)", "a", true},
      {"(1)a", "a", true},     {"f(a,b)", "b", true},  {"x ^ a", "a", true},
      {"ab", "a", false},      {"ba", "a", false},     {"a1", "a", false},
      {"aa", "a", false},      {"a.b", "a", false},    {"a\t+1", "a", false},
      {"A", "a", false},       {"ab+a", "a", true},    // a later occurrence counts
      {"a=2", "a", false},     {"b+1;a", "a", false},  {"w=2*a;x", "a", true},
      {"aaa+", "aa", false},   // occurrences do not overlap
      {"x+aa", "aa", true},    {"a", "", false},       {"", "a", false},
      {"width*w", "w", true},  {"width", "w", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "' in '" + c.expression + "'");
    EXPECT_EQ(containsName(c.expression, c.name), c.found);
  }
}

struct ReplaceCase {
  const char* expression;
  const char* oldName;
  const char* newName;
  const char* text;  // the result when something was replaced
  bool replaced;
};

TEST(ReplaceName, ReplacesWholeNamesInThePreparedText) {
  const ReplaceCase cases[] = {
      {"2*a+ab+(a)", "a", "b", "2*b+ab+(b)", true},
      {"w=a^2;area", "a", "b", "b^2", true},
      {"a", "a", "longer_name", "longer_name", true},
      {"a(a)a", "a", "x", "x(x)x", true},
      {"ab+a", "a", "x", "ab+x", true},
      {"aa", "a", "b", "", false},
      {"a+a", "a", "a", "", false},      // equal names replace nothing
      {"b+c", "a", "x", "", false},
      {"a", "", "x", "", false},
      {"a+1", "a", "", "+1", true},      // an empty new name is still a replacement
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.oldName) + " -> " + c.newName + " in " + c.expression);
    auto r = replaceName(c.expression, c.oldName, c.newName);
    EXPECT_EQ(r.replaced, c.replaced);
    if (c.replaced) {
      EXPECT_EQ(r.text, c.text);
    }
  }
}

// Many occurrences in one long text are all replaced.
TEST(ReplaceName, LongTexts) {
  std::string text, expected;
  for (int i = 0; i < 20000; ++i) {
    text += "ab+a*";
    expected += "ab+xyz*";
  }
  auto r = replaceName(text, "a", "xyz");
  EXPECT_TRUE(r.replaced);
  EXPECT_EQ(r.text, expected);
}

}  // namespace
