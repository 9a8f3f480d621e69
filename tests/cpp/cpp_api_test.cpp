// The C++ interface as a host uses it: engines and sets as owning objects,
// both error forms, callables as the frequency callback.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "rfsym.hpp"
#include "support/scratch_dir.h"

namespace {

using rfsym::testing::ScratchDir;

static_assert(!std::is_copy_constructible_v<rfsym::Engine>);
static_assert(!std::is_copy_assignable_v<rfsym::Engine>);
static_assert(std::is_nothrow_move_constructible_v<rfsym::Engine>);
static_assert(!std::is_copy_constructible_v<rfsym::Set>);
static_assert(std::is_nothrow_move_constructible_v<rfsym::Set>);

TEST(CppApi, SymbolsByNameAndPosition) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  set.add("a", "2");
  set.add("b", "a*3 ; six");
  EXPECT_EQ(set.size(), 2);
  EXPECT_EQ(set.value("b"), 6.0);
  EXPECT_EQ(set.value(0), 2.0);
  EXPECT_EQ(set.expression("b"), "a*3; six");
  EXPECT_EQ(set.expression(1), "a*3; six");
  EXPECT_EQ(set.name(1), "b");
  EXPECT_EQ(set.position("b"), 1);
  EXPECT_TRUE(set.contains("a"));
  EXPECT_FALSE(set.contains("A"));
  set.setValue("a", 4);
  EXPECT_EQ(set.value("b"), 12.0);
  set.setExpression("a", "5");
  EXPECT_EQ(set.value("b"), 15.0);
  set.setNumber("b", 0.1 + 0.2);  // exact, the comment kept
  EXPECT_EQ(set.value("b"), 0.1 + 0.2);
  EXPECT_EQ(set.expression("b"), "0.30000000000000004; six");
  try {
    set.setNumber("b", std::numeric_limits<double>::quiet_NaN());
    FAIL() << "a NaN was stored";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), RFSYM_ERR_OUT_OF_RANGE);
  }
  EXPECT_EQ(set.value("b"), 0.1 + 0.2);
}

TEST(CppApi, FailuresThrowWithCodeAndMessageOrReturnTheStatus) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  set.add("a", "1");
  try {
    set.add("b", "nowhere+1");
    FAIL() << "no exception";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), 7);
    EXPECT_EQ(e.message(), "Symbol 'nowhere' is not defined");
  }
  EXPECT_THROW(set.value("missing"), rfsym::Error);
  try {
    set.setValue("a", std::numeric_limits<double>::infinity());
    FAIL() << "an infinity was stored";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), RFSYM_ERR_DIVISION_BY_ZERO);
  }
  EXPECT_EQ(set.value("a"), 1.0) << "the refused value left the old one";

  // The status forms throw nothing and leave the reason in the last error.
  double v = -1;
  EXPECT_EQ(set.tryValue("missing", v), RFSYM_NO_SYMBOL);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(set.tryAdd("a", "2"), RFSYM_FAILED);
  rfsym::LastError last = engine.lastError();
  EXPECT_EQ(last.code, RFSYM_ERR_REDEFINED);
  EXPECT_EQ(last.message, "Symbol can not be defined again");
  EXPECT_EQ(engine.lastError().code, 0) << "reading clears it";
  EXPECT_EQ(set.tryCalculate("   ", v), RFSYM_BLANK);
  EXPECT_THROW(set.calculate("1/0"), rfsym::Error);
  EXPECT_THROW(set.remove("nothing"), rfsym::Error);
  set.add("c", "a+1");
  try {
    set.remove("a");
    FAIL() << "a symbol others use was deleted";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), RFSYM_ERR_NOT_DELETED);
  }
  set.remove("c");
  EXPECT_EQ(set.size(), 1);
}

// A thrown failure carries what the engine knows of it, and what() says it
// all on one line.
struct ErrorCase {
  const char* label;
  std::function<void(rfsym::Engine&, rfsym::Set&)> call;
  int code;
  const char* message;
  const char* reason;
  int position;
  const char* symbol;
  const char* fileEnd;  // how the table file's path ends
  const char* what;
};

TEST(CppApi, ErrorsCarryReasonPositionSymbolAndFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const ErrorCase cases[] = {
      {"a definition that names an undefined symbol",
       [](rfsym::Engine&, rfsym::Set& s) { s.add("b", "1+nowhere"); }, 7,
       "Symbol 'nowhere' is not defined", "", 2, "b", "",
       "'b': Symbol 'nowhere' is not defined (code 7, offset 2)"},
      {"an evaluation with an operator out of place",
       [](rfsym::Engine&, rfsym::Set& s) { s.calculate("2*+3"); }, 4, "Syntax error",
       "an operator stands where an operand is expected", 2, "", "",
       "Syntax error (code 4: an operator stands where an operand is expected, offset 2)"},
      {"a recalculation that stops at a symbol",
       [](rfsym::Engine& e, rfsym::Set& s) {
         e.onFrequency([] { return 3.0; });
         s.add("g", "1/(FREQ()-2)");
         e.onFrequency([] { return 2.0; });
         s.recalculate();
       },
       8, "Syntax error", "division by zero", 1, "g", "",
       "'g': Syntax error (code 8: division by zero, offset 1)"},
      {"a table file that is not there",
       [](rfsym::Engine&, rfsym::Set& s) { s.frequencyTable(7); }, 101,
       "Read frequency file - No File ", "the table file cannot be opened", -1, "", "/m.fr7", ""},
      {"a status without a last error", [](rfsym::Engine&, rfsym::Set& s) { s.value("missing"); },
       RFSYM_NO_SYMBOL, "No such symbol", "", -1, "", "", "No such symbol (code 30)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.label);
    rfsym::Engine engine;
    rfsym::Set set(engine, dir.file("m.sym"));
    try {
      c.call(engine, set);
      ADD_FAILURE() << "no exception";
    } catch (const rfsym::Error& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.reason(), c.reason);
      EXPECT_EQ(e.position(), c.position);
      EXPECT_EQ(e.symbol(), c.symbol);
      std::string end = c.fileEnd;
      EXPECT_EQ(e.file().size() >= end.size() && !end.empty()
                    ? e.file().substr(e.file().size() - end.size())
                    : e.file(),
                end);
      std::string what = *c.what ? c.what
                                 : "Read frequency file - No File  (code 101: the table file "
                                   "cannot be opened, " + e.file() + ")";
      EXPECT_EQ(e.what(), what);
    }
  }
}

TEST(CppApi, SetsCloseAtScopeEndAndMoveWithTheirSlot) {
  rfsym::Engine engine;
  int first = -1;
  {
    rfsym::Set a(engine);
    first = a.index();
    rfsym::Set b(std::move(a));
    EXPECT_EQ(a.index(), -1);
    EXPECT_EQ(b.index(), first);
    b.add("x", "1");
  }
  rfsym::Set again(engine);
  EXPECT_EQ(again.index(), first) << "the slot was freed";
  EXPECT_EQ(again.size(), 0);

  rfsym::Set filled;
  EXPECT_EQ(rfsym::Set::tryCreate(engine, filled), RFSYM_OK);
  EXPECT_NE(filled.index(), -1);
  EXPECT_NE(filled.index(), again.index());
}

TEST(CppApi, FilesAreSavedAndReadBack) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("model.sym");
  rfsym::Engine engine;
  {
    rfsym::Set set(engine, path);
    set.add("w", "3*2");
    set.setUnits({1, 2, 3, 4, 5});
    set.save();
  }
  rfsym::Set set(engine, path);
  EXPECT_EQ(set.value("w"), 6.0);
  EXPECT_EQ(set.units(), (std::array<int, 5>{1, 2, 3, 4, 5}));
  rfsym::Set unnamed(engine);
  EXPECT_THROW(unnamed.save(), rfsym::Error);
  unnamed.add("q", "1");
  unnamed.saveAs(dir.file("other.sym"));
  EXPECT_NE(ScratchDir::read(dir.file("other.sym")).find("q=1"), std::string::npos);
}

TEST(CppApi, EvaluationWithParametersAndTextServices) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  set.add("a", "10");
  set.add("q", "a*2");
  set.add("r", "q+a");
  EXPECT_EQ(set.calculate("q+1"), 21.0);
  EXPECT_EQ(set.evaluate("x*y+a", {{"x", 2}, {"y", 3}}), 16.0);
  EXPECT_EQ(set.evaluate("a", {{"a", 1}}), 1.0) << "a parameter hides the symbol";
  EXPECT_EQ(set.type("2*x"), 3);
  EXPECT_EQ(set.type("SIN(1)"), 2);
  EXPECT_TRUE(set.uses("q+a", "a"));
  EXPECT_FALSE(set.uses("qa+1", "a"));
  EXPECT_EQ(set.replace("a+ab*a", "a", "len"), "len+ab*len");
  EXPECT_EQ(set.replace("b+1", "a", "len"), "b+1");
  EXPECT_EQ(set.dependants("a"), (std::vector<std::string>{"q", "r"}));
  EXPECT_EQ(set.dependants("r"), std::vector<std::string>{});
  EXPECT_EQ(set.reduce("2*a"), "|*a|2| 2");
}

TEST(CppApi, DependantsLongerThanTheFirstBufferComeWhole) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  set.add("base", "1");
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    std::string name = "dependant_number_" + std::to_string(i);
    set.add(name, "base+1");
    expected.push_back(name);
  }
  EXPECT_EQ(set.dependants("base"), expected);
}

TEST(CppApi, RecalculateChangedCountsWhatItEvaluated) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  set.add("a", "1");
  set.add("b", "a*2");
  set.add("c", "5");
  EXPECT_EQ(set.recalculateChanged(), 3);
  set.setValue("a", 4);
  EXPECT_EQ(set.recalculateChanged(), 2);
  EXPECT_EQ(set.value("b"), 8.0);
  EXPECT_EQ(set.recalculateChanged(), 0);
}

TEST(CppApi, AnyCallableIsTheFrequencyOfItsOwnEngine) {
  rfsym::Engine one, two;
  double ghz = 10.0;
  int calls = 0;
  one.onFrequency([&] {
    ++calls;
    return ghz;
  });
  two.onFrequency([] { return 2.4; });
  rfsym::Set a(one), b(two);
  a.add("f", "FREQ()");
  EXPECT_EQ(a.value("f"), 10.0);
  EXPECT_EQ(b.calculate("FREQ()"), 2.4);
  ghz = 20.0;
  const int before = calls;
  a.recalculate();
  EXPECT_EQ(a.value("f"), 20.0);
  EXPECT_EQ(calls, before + 1) << "one FREQ() in one recalculation";

  // The callable and the open sets move with their engine.
  {
    rfsym::Engine moved(std::move(one));
    EXPECT_EQ(one.handle(), nullptr);
    ghz = 30.0;
    a.recalculate();
    EXPECT_EQ(a.value("f"), 30.0) << "a set goes on working after its engine moved";
    rfsym::Set c(moved);
    EXPECT_EQ(c.calculate("FREQ()"), 30.0);
    moved.onFrequency(nullptr);
    EXPECT_EQ(c.calculate("FREQ()"), 0.0);
    a = rfsym::Set();  // closed before its engine goes
    EXPECT_EQ(a.index(), -1);
  }
  EXPECT_EQ(b.calculate("FREQ()"), 2.4) << "the other engine is untouched";
}

// A callable that replaces or removes itself goes on running to its end: its
// captures are read after the replacement.
TEST(CppApi, ACallableMayReplaceItselfWhileItRuns) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  std::string tag(64, 'x');  // a capture on the heap, read after the swap
  int replaced = 0;
  engine.onFrequency([&engine, &replaced, tag] {
    engine.onFrequency([] { return 5.0; });
    ++replaced;
    return static_cast<double>(tag.size());
  });
  EXPECT_EQ(set.calculate("FREQ()"), 64.0);
  EXPECT_EQ(set.calculate("FREQ()"), 5.0) << "the replacement answers the next call";
  engine.onFrequency([&engine, tag] {
    engine.onFrequency(nullptr);
    return static_cast<double>(tag.size() + 1);
  });
  EXPECT_EQ(set.calculate("FREQ()+FREQ()"), 65.0) << "the second FREQ() finds no callback";
  EXPECT_EQ(replaced, 1);
}

// A callable that throws gives no frequency: the evaluation fails with the
// callback's own code, the callable is asked once, and a later one works.
TEST(CppApi, ACallableThatThrowsFailsTheEvaluation) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  int calls = 0;
  engine.onFrequency([&]() -> double {
    ++calls;
    throw std::runtime_error("no frequency");
  });
  try {
    set.calculate("FREQ()+1");
    ADD_FAILURE() << "no error thrown";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), RFSYM_ERR_CALLBACK_FAILED);
  }
  EXPECT_EQ(calls, 1);
  double v = -1;
  EXPECT_EQ(set.tryCalculate("2*FREQ()", v), RFSYM_FAILED);
  engine.onFrequency([] { return 3.0; });  // the throwing one is not running: it goes
  EXPECT_EQ(set.calculate("FREQ()+1"), 4.0);
}

TEST(CppApi, WaveguidesAndFrequencyTables) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ScratchDir::write(dir.file("patch.fr0"), "1.0 4.5 0.01\n2.0 4.4 0.02\n");
  rfsym::Engine engine;
  double ghz = 1.5;
  engine.onFrequency([&] { return ghz; });
  rfsym::Set set(engine, dir.file("patch.sym"));
  rfsym::Waveguide g = set.waveguide(10);
  EXPECT_NEAR(g.broad, 22.86, 1e-9);
  EXPECT_NEAR(g.narrow, 10.16, 1e-9);
  EXPECT_NEAR(g.radius, 11.912, 1e-9);
  EXPECT_NEAR(set.frequencyTable(0), 4.45, 1e-12);
  EXPECT_NEAR(set.frequencyTable(0, 2), 0.015, 1e-12);
  try {
    set.frequencyTable(7);
    FAIL() << "a missing table was not reported";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), 101);
  }
}

TEST(CppApi, TableRangesAndTheBuiltIns) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ScratchDir::write(dir.file("patch.fr0"), "1.0 4.5\n2.0 4.4\n3.5 4.1\n");
  rfsym::Engine engine;
  rfsym::Set set(engine, dir.file("patch.sym"));
  EXPECT_EQ(set.frequencyRange(0), std::make_pair(1.0, 3.5));
  try {
    set.frequencyRange(7);
    FAIL() << "a missing table was not reported";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), 101);
  }
  std::vector<rfsym::Builtin> builtins = rfsym::builtins();
  ASSERT_EQ(builtins.size(), 37u);
  EXPECT_EQ(builtins[20].name, "ATAN2");
  EXPECT_EQ(builtins[20].minArguments, 2);
  EXPECT_EQ(builtins[20].maxArguments, 2);
  // The loaded library is this build's: its version is the header's.
  rfsym::Version loaded = rfsym::version();
  EXPECT_EQ(loaded.number, RFSYM_VERSION_NUMBER);
  EXPECT_EQ(loaded.text, std::to_string(RFSYM_VERSION_MAJOR) + "." +
                             std::to_string(RFSYM_VERSION_MINOR) + "." +
                             std::to_string(RFSYM_VERSION_PATCH));
}

TEST(CppApi, OpenWithOptionsAndTheReadReport) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("horn.sym");
  ScratchDir::write(path, "fc=6.557\nang=ASIN(fc/FREQ())\n");
  rfsym::Engine engine;
  engine.onFrequency([] { return 5.0; });
  rfsym::Set plain(engine, path);
  EXPECT_EQ(plain.size(), 1);
  std::vector<rfsym::ReadLine> lines = plain.readReport();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].outcome, RFSYM_LINE_DROPPED);
  EXPECT_EQ(lines[1].name, "ang");
  EXPECT_EQ(lines[1].message, "Argument out of range");
  plain.reload(RFSYM_OPEN_KEEP_FAILING);
  EXPECT_EQ(plain.size(), 2);
  rfsym::Set kept(engine, path, RFSYM_OPEN_KEEP_FAILING);
  EXPECT_TRUE(std::isnan(kept.value("ang")));
  EXPECT_EQ(kept.readReport()[1].outcome, RFSYM_LINE_KEPT);
  rfsym::Set refused;
  EXPECT_EQ(rfsym::Set::tryOpen(engine, path, 8, refused), RFSYM_MISUSE);
}

// The developer's listing comes whole, however long it is.
TEST(CppApi, ProgramTextGivesTheWholeListing) {
  rfsym::Engine engine;
  EXPECT_EQ(engine.programText("x * 2"),
            "text x*2\n  r0 = 2\n  r1 = name x\n0   Mul     r2 = r1 * r0\nresult r2\n");
  std::string text = "x";
  for (int i = 0; i < 100; ++i) text += "+x" + std::to_string(i);
  std::string listing = engine.programText(text);
  EXPECT_NE(listing.find("name x99\n"), std::string::npos);
  EXPECT_EQ(listing.substr(listing.size() - 12, 7), "result ");
}

}  // namespace

namespace {

double plusOne(double x) { return x + 1; }

TEST(CppApi, FunctionsTakeTheArityOfTheirCallable) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  engine.defineFunction("DB", [](double x) { return 20 * std::log10(x); });
  engine.defineFunction("Hyp", [](double a, double b) { return std::hypot(a, b); });
  engine.defineFunction("Next", &plusOne);
  engine.defineFunction("Sum", 1, 5, [](rfsym::Engine::Arguments a) {
    double s = 0;
    for (double x : a) s += x;
    return s * a.size();
  });
  EXPECT_NEAR(set.calculate("db(100)"), 40.0, 1e-12);
  EXPECT_EQ(set.calculate("HYP(3,4)"), 5.0);
  EXPECT_EQ(set.calculate("Next(1)"), 2.0);
  EXPECT_EQ(set.calculate("Sum(1,2,3)"), 18.0);
  set.add("r", "Hyp(6,8)");
  EXPECT_EQ(set.value("r"), 10.0);
  try {
    set.calculate("Hyp(3)");
    ADD_FAILURE() << "a call with one argument too few was evaluated";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), RFSYM_ERR_FUNCTION_FAILED);
    EXPECT_EQ(e.reason(), "takes 2 arguments, 1 given");
  }
  EXPECT_TRUE(engine.removeFunction("hyp"));
  EXPECT_FALSE(engine.removeFunction("hyp"));
  EXPECT_EQ(set.calculate("Hyp(3,4)"), 0.0) << "an unknown function again";
  try {
    engine.defineFunction("cos", [](double x) { return x; });
    ADD_FAILURE() << "a built-in's name was taken";
  } catch (const rfsym::Error& e) {
    EXPECT_EQ(e.code(), RFSYM_ERR_BUILTIN_NAME);
  }
}

TEST(CppApi, AFunctionThatThrowsFailsTheEvaluationWithItsMessage) {
  rfsym::Engine engine;
  rfsym::Set set(engine);
  engine.defineFunction("Checked", [](double x) {
    if (x <= 0) throw std::domain_error("x must be > 0");
    return std::sqrt(x);
  });
  for (int i = 0; i < 4; ++i) {  // read, then from the kept program
    try {
      set.calculate("1+Checked(-1)");
      ADD_FAILURE() << "no error thrown";
    } catch (const rfsym::Error& e) {
      EXPECT_EQ(e.code(), RFSYM_ERR_FUNCTION_FAILED);
      EXPECT_EQ(e.message(), "Function 'CHECKED' failed");
      EXPECT_EQ(e.reason(), "x must be > 0");
      EXPECT_EQ(e.position(), 2);
    }
  }
  EXPECT_EQ(set.calculate("Checked(16)"), 4.0);
  engine.useFunctions("rf");
  EXPECT_EQ(set.calculate("SQR(3)"), 9.0);
}

TEST(CppApi, AFunctionGoesWithItsEngineWhenItMoves) {
  rfsym::Engine first;
  first.defineFunction("Half", [](double x) { return x / 2; });
  rfsym::Engine engine(std::move(first));
  rfsym::Set set(engine);
  EXPECT_EQ(set.calculate("Half(16)"), 8.0);
}

}  // namespace
