// Parameter binding by text substitution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textservices/textservices.h"

namespace {

using rfsym::textservices::bindParameters;
using rfsym::textservices::substituteParameter;

struct SubstitutionCase {
  const char* expression;
  const char* name;
  const char* value;
  const char* expected;
};

void expectSubstitutions(const std::vector<SubstitutionCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("expression '") + c.expression + "', name '" + c.name + "'");
    EXPECT_EQ(substituteParameter(c.expression, c.name, c.value), c.expected);
  }
}

// A name is bound only with a leading delimiter before it ("+-*/^(,", a blank
// or the start) and a trailing one after it ("+-*/^,)", a blank or the end).
TEST(SubstituteParameter, BindsWholeNamesOnly) {
  expectSubstitutions({
      {"a*ab+SIN(a)", "a", "2", "(2)*ab+SIN((2))"},
      {"a", "a", "2", "(2)"},
      {"a+a-a*a/a^a,a", "a", "1", "(1)+(1)-(1)*(1)/(1)^(1),(1)"},
      {"(a)", "a", "1", "((1))"},
      {"-a", "a", "-3", "-(-3)"},
      {"a^2", "a", "-3", "(-3)^2"},
      {" a ", "a", "1", " (1) "},      // no ";": the text keeps its blanks
      {"ab+ba+a1+1a", "a", "1", "ab+ba+a1+1a"},
      {"aa", "a", "1", "aa"},           // the second a continues a rejected one
      {"aa+a", "a", "1", "aa+(1)"},
      {"a(1)", "a", "1", "a(1)"},       // a function call
      {"(1)a", "a", "1", "(1)a"},       // ")" is no leading delimiter
      // Every byte the reader drops as a blank delimits: controls, the
      // space and the bytes from 0x80 up, before or after the name.
      {"a\t+1", "a", "1", "(1)\t+1"},
      {"1+\ta", "a", "1", "1+\t(1)"},
      {"a\n", "a", "1", "(1)\n"},
      {"\x11" "a", "a", "1", "\x11(1)"},
      {"a\x7f", "a", "1", "a\x7f"},  // DEL is no blank: the reader keeps it
      {"\xba" "a\xce", "a", "1", "\xba(1)\xce"},
      {"2\xff" "a", "a", "1", "2\xff(1)"},
      {"a.b+a", "a", "1", "a.b+(1)"},
      {"A+a", "a", "1", "A+(1)"},       // case-sensitive
      {"width*w", "width", "2.5", "(2.5)*w"},
      {"x+y", "z", "1", "x+y"},
  });
}

// An empty name changes nothing at all, wrappers and ";" tail included.
TEST(SubstituteParameter, EmptyNameLeavesTheTextAlone) {
  expectSubstitutions({
      {"symbol(a,3)*a ; note", "", "1", "symbol(a,3)*a ; note"},
      {" a ", "", "1", " a "},
      {"", "", "1", ""},
  });
}

// "symbol(" turns into its first argument in parentheses; nothing inside is
// bound, the other arguments are dropped.
TEST(SubstituteParameter, UnwrapsSymbolMarkers) {
  expectSubstitutions({
      {"symbol(a,3)*a", "a", "2", "(a)*(2)"},
      {"symbol(a)", "a", "2", "(a)"},
      {"symbol()", "a", "2", "()"},
      {"symbol(f(a,b),c)+a", "a", "2", "(f(a,b))+(2)"},
      {"symbol(symbol(a,1),2)", "a", "2", "(symbol(a,1))"},
      {"xsymbol(b,1)", "a", "2", "x(b)"},   // the marker ends a longer name
      {"symbol(b,1)a", "a", "2", "(b)a"},   // after ")" a name is not bound
      {"a*symbol(a,1)*a", "a", "2", "(2)*(a)*(2)"},
      {"Symbol(a,1)", "a", "2", "Symbol((2),1)"},  // the marker is lower case
  });
}

// A wrapper that never closes is kept as it stands, and the pass ends.
TEST(SubstituteParameter, UnclosedWrapperIsKept) {
  expectSubstitutions({
      {"symbol(a", "a", "2", "symbol(a"},
      {"a+symbol(a,(b)", "a", "2", "(2)+symbol(a,(b)"},
      {"symbol(b,1)+symbol(a", "a", "2", "(b)+symbol(a"},
  });
}

// The ";" tail is set aside untouched; the text before it is trimmed.
TEST(SubstituteParameter, CarriesTheTailThrough) {
  expectSubstitutions({
      {"2*a;note", "a", "2", "2*(2);note"},
      {"  a ;a b", "a", "2", "(2);a b"},
      {";a", "a", "2", ";a"},
      {"a;b;c", "a", "2", "(2);b;c"},
  });
}

// Text before a "=" is copied without the "=" and unbound; the name at the
// start of the rest is judged by the copied text's last character.
TEST(SubstituteParameter, SetsTheLeftSideAside) {
  expectSubstitutions({
      {"w=a*2", "a", "2", "wa*2"},
      {"w+= a", "a", "2", "w+(2)"},
      {"=a", "a", "2", "(2)"},
      {"a=a", "a", "2", "aa"},
      {"w = a;c=a", "a", "2", "w (2);c=a"},
  });
}

// A name that holds the marker is still a name.
TEST(SubstituteParameter, NamesThatLookLikeTheMarker) {
  expectSubstitutions({
      {"symbol+1", "symbol", "2", "(2)+1"},
      {"symbol(1)", "symbol", "2", "symbol(1)"},
  });
}

// Long texts come through whole: every one of many occurrences is bound.
TEST(SubstituteParameter, LongTexts) {
  std::string text, expected;
  for (int i = 0; i < 20000; ++i) {
    text += "ab+a*";
    expected += "ab+(7)*";
  }
  text += "symbol(a,1)";
  expected += "(a)";
  EXPECT_EQ(substituteParameter(text, "a", "7"), expected);
}

struct BindingCase {
  const char* expression;
  std::vector<const char*> names;
  std::vector<double> values;
  const char* expected;
};

// Each pass binds one name, in array order, in the output of the pass before.
TEST(BindParameters, PassesInArrayOrder) {
  const BindingCase cases[] = {
      {"a+b", {"a", "b"}, {1, 2}, "(1)+(2)"},
      {"a+a", {"a", "a"}, {1, 2}, "(1)+(1)"},                  // the first entry binds
      {"symbol(b,0)*a+b", {"a", "b"}, {1, 2}, "((2))*(1)+(2)"},  // later passes see inside
      {"symbol(b,0)", {"b"}, {2}, "(b)"},
      {" a ;x", {" a\t"}, {-0.0}, "(0);x"},                    // names are trimmed
      {"a+b", {nullptr, "b"}, {1, 2}, "a+(2)"},                // a null name binds nothing
      {"a+b", {}, {}, "a+b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(bindParameters(c.expression, static_cast<int>(c.names.size()), c.names.data(),
                             c.values.data()),
              c.expected);
  }
}

// A count of 0 or less makes no pass, whatever the arrays hold.
TEST(BindParameters, NoPassWithoutCount) {
  const char* names[] = {"a"};
  double values[] = {1};
  EXPECT_EQ(bindParameters("symbol(a,1) ;x", 0, names, values), "symbol(a,1) ;x");
  EXPECT_EQ(bindParameters("a", -3, nullptr, nullptr), "a");
}

// A value is bound as its 15-digit text.
TEST(BindParameters, ValuesAsFifteenDigits) {
  const char* names[] = {"x", "y"};
  double values[] = {1.0 / 3.0, 0.1 + 0.2};
  EXPECT_EQ(bindParameters("x*y", 2, names, values), "(0.333333333333333)*(0.3)");
}

}  // namespace
