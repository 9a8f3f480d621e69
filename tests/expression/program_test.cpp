// The program form: every opcode of the list is exercised by some text and
// runs as the interpreter reads that text, bit for bit; the printer shows
// what the builder wrote.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "expression/expression.h"
#include "expression/program.h"
#include "expression_fixture.h"

namespace rfsym::testing {
namespace {

// Texts that between them need every opcode in every form.  Each is run
// and compared; the coverage check below names any opcode none of them
// needs, so that a new opcode must come with a text here.
const char* const kCoverage[] = {
    "x+y",         "x-y",        "x*y",       "x/y",        "x^y",       "x*y+2",
    "2+x*y",       "x*y-2",      "2-x*y",     "x+y*2*x",    "x^y*2",     "2*x^y",
    "x/y/2",       "2/(x*y)",    "x^y^2",     "2^(x*y)",    "SIN(x)",    "SIN(x*y)",
    "MAX(x,y,2)",  "MAX(1,x*y)", "MAX(1,x*y,2)", "FREQ()",    "x/FREQ()",   "1+",        "x/0",
    "-x",          "x-(y+1)",    "(x+y)*(x-y)", "ATAN2(y,x)+IF(x,y,2)",
};

class ProgramTest : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    define("x", 3.25);
    define("y", -1.5);
  }
  struct Run {
    int status;
    double value;
    int error;
    bool operator==(const Run& o) const {
      return status == o.status && error == o.error &&
             std::memcmp(&value, &o.value, sizeof value) == 0;
    }
  };
  Run interpreted(const std::string& text) {
    Engine& e = defaultEngine();
    e.error.set(0);
    double v = -1.0;
    int status = expression::computeExpression(e, text, &v);
    return {status, v, e.error.last};
  }
  Run compiled(expression::Program& p, const std::string& text) {
    Engine& e = defaultEngine();
    e.error.set(0);
    double v = -1.0;
    int status = expression::runProgram(e, p, text, &v);
    return {status, v, e.error.last};
  }
};

TEST_F(ProgramTest, EveryOpcodeOfTheListRunsAsTheInterpreterReads) {
  std::vector<bool> seen(expression::kOpcodeCount, false);
  for (const char* text : kCoverage) {
    SCOPED_TRACE(text);
    expression::Program p = expression::compileProgram(text);
    ASSERT_NE(p.code(), nullptr);
    for (std::size_t k = 0; k < p.codeCount(); k += expression::kOpcodes[p.code()[k].op].words)
      seen[p.code()[k].op] = true;
    Run expected = interpreted(text);
    Run run = compiled(p, text);
    EXPECT_TRUE(run == expected) << "program " << run.status << " " << run.value << " "
                                 << run.error << ", interpreter " << expected.status << " "
                                 << expected.value << " " << expected.error;
  }
  for (std::size_t op = 0; op < expression::kOpcodeCount; ++op)
    EXPECT_TRUE(seen[op]) << "no text of the table needs " << expression::kOpcodes[op].name;
}

TEST_F(ProgramTest, TheListGivesEachFormItsOperatorAndItsPlace) {
  std::set<std::string> names;
  for (std::size_t op = 0; op < expression::kOpcodeCount; ++op) {
    const expression::OpcodeInfo& info = expression::kOpcodes[op];
    SCOPED_TRACE(info.name);
    EXPECT_TRUE(names.insert(info.name).second) << "two forms share a name";
    const expression::OpcodeInfo& base = expression::kOpcodes[info.base];
    EXPECT_EQ(base.form, 0);
    std::size_t form = info.form == 0 ? 0 : info.form == 'A' ? 1 : 2;
    EXPECT_EQ(op, info.base + form);
    EXPECT_LT(form, info.forms);
    if (info.form != 0) {
      EXPECT_EQ(expression::formOf(info.base, info.form), op);
    }
    if (info.forms < 3) {
      EXPECT_EQ(expression::formOf(info.base, 'B'), info.base);
    }
  }
}

struct Listing {
  const char* text;
  const char* program;
};

TEST_F(ProgramTest, ThePrinterShowsTheRegistersTheCodeAndTheResult) {
  const Listing cases[] = {
      {"x*y+2",
       "text x*y+2\n"
       "  r0 = 2\n"
       "  r1 = name x\n"
       "  r2 = name y\n"
       "0   Mul     r3 = r1 * r2\n"
       "1   AddA    r3 = last + r0\n"
       "result r3\n"},
      {"MAX(0.5,x,2)/FREQ()",
       "text MAX(0.5,x,2)/FREQ()\n"
       "asks the host\n"
       "  r0 = 0.5\n"
       "  r1 = 2\n"
       "  r2 = name x\n"
       "0   Move    r3 = r2\n"
       "1   Move    r4 = r1\n"
       "2   Call    r5 = MAX(r0, r3, r4)\n"
       "4   Freq    r4 = FREQ()\n"
       "5   DivB    r5 = r5 / last\n"
       "result r5\n"},
      {"x", "text x\n  r0 = name x\nresult r0\n"},
      {"x+", "text x+\n  r0 = name x\n0   GiveUp  the interpreter takes over\nresult r0\n"},
      {"FREQTAB(1)", "text FREQTAB(1)\nasks the host\nno code: the interpreter reads the text at every run\n"},
      {"1e-300*x", "text 1e-300*x\n  r0 = 1e-300\n  r1 = name x\n0   Mul     r2 = r0 * r1\nresult r2\n"},
  };
  for (const Listing& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expression::programText(expression::compileProgram(c.text), c.text), c.program);
  }
  // A host's text is read as the engine reads it: blanks out, up to ";".
  EXPECT_EQ(expression::programTextOf(" x *\ty+2 ; a comment"),
            expression::programText(expression::compileProgram("x*y+2"), "x*y+2"));
}

}  // namespace
}  // namespace rfsym::testing
