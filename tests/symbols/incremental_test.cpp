// The recalculation that evaluates only what can change, held against the
// engine as it was: a second engine that reads every expression as text at
// every full pass.  Random sequences of calls (define, insert, delete,
// rename, set value, clear, recalculate, evaluate) over sets that use FREQ,
// FREQTAB, unknown functions, self-references and failing symbols must
// leave both engines alike after every call: statuses, values to the bit,
// the last error and its name, the current symbol, and the frequency
// callback's calls.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "expression/expression.h"
#include "symbols/symbols.h"

namespace rfsym::testing {
namespace {

namespace sym = rfsym::symbols;

// Each engine has a callback of its own; both give the same sequence of
// frequencies, so one call more or less in one engine shows in the values.
int callsOfA = 0, callsOfB = 0;
double frequencyOf(int n) { return 0.5 + 0.25 * (n % 7); }
double frequencyA() { return frequencyOf(callsOfA++); }
double frequencyB() { return frequencyOf(callsOfB++); }

std::string bitsOf(double v) {
  unsigned long long bits;
  std::memcpy(&bits, &v, sizeof v);
  std::ostringstream os;
  os << std::hex << bits;
  return os.str();
}

// Everything a host could see of an engine.
std::string stateOf(Engine& e, int calls) {
  std::ostringstream os;
  sym::SymbolList& l = e.list();
  for (sym::Symbol* s = l.first; s; s = s->next)
    os << s->name << "=" << s->expression << "(" << bitsOf(s->value) << ")"
       << (s == l.current ? "*" : "") << " ";
  const engine::Diagnostics& d = e.error.diag;
  os << "| error " << e.error.last << " '" << e.error.name << "' at " << d.offset
     << (d.inStored ? " stored" : "") << " of '" << d.symbol << "' function '" << d.function
     << "' file '" << d.file << "' calls " << calls;
  return os.str();
}

class Pair {
 public:
  Pair() {
    a_.callbacks.frequency.set(frequencyA);
    b_.callbacks.frequency.set(frequencyB);
    b_.passMode = sym::PassMode::kInterpreted;
    callsOfA = callsOfB = 0;
  }
  Engine& a() { return a_; }
  Engine& b() { return b_; }

  // One call on both engines; the statuses must agree.
  template <class Call>
  void both(const std::string& what, Call call) {
    int ra = call(a_);
    int rb = call(b_);
    ASSERT_EQ(ra, rb) << what;
    ASSERT_EQ(stateOf(a_, callsOfA), stateOf(b_, callsOfB)) << what;
  }

 private:
  Engine a_;
  Engine b_;
};

const char* const kNames[] = {"a", "b", "c", "d", "e", "f"};

std::string randomExpression(std::mt19937& r) {
  static const char* const atoms[] = {"1",        "2.5",      "a",     "b",     "c",
                                      "d",        "e",        "f",     "FREQ()", "FREQTAB(1)",
                                      "FOO(2)",   "LOG(a)",   "(b-1)", "MAX(a,c,2)", "SQRT(d)",
                                      "IF(e,1,f)", "-a",      "0"};
  static const char* const ops[] = {"+", "-", "*", "/", "^"};
  std::string t = atoms[r() % std::size(atoms)];
  int n = static_cast<int>(r() % 4);
  for (int i = 0; i < n; ++i) {
    t += ops[r() % std::size(ops)];
    t += atoms[r() % std::size(atoms)];
  }
  if (r() % 9 == 0) t += ";note";
  return t;
}

std::string randomName(std::mt19937& r) { return kNames[r() % std::size(kNames)]; }

void moveCurrent(Engine& e, int position) {
  sym::Symbol* s = sym::symbolAt(e, position);
  if (s) e.list().current = s;
}

// One random call, the same on both engines.
void randomCall(Pair& p, std::mt19937& r) {
  int kind = static_cast<int>(r() % 12);
  std::string name = randomName(r), text = randomExpression(r);
  std::string definition = name + "=" + text;
  int position = static_cast<int>(r() % 8);
  switch (kind) {
    case 0: case 1: case 2:  // addSymbol, the common case
      p.both("append " + definition, [&](Engine& e) {
        return sym::insertDefinition(e, definition, sym::kAppend);
      });
      break;
    case 3: {
      int mode = static_cast<int>(r() % 2);
      p.both("insert " + definition, [&](Engine& e) {
        moveCurrent(e, position);
        return sym::insertDefinition(e, definition, mode);
      });
      break;
    }
    case 4:
      p.both("delete at " + std::to_string(position), [&](Engine& e) {
        moveCurrent(e, position);
        return sym::removeCurrentSymbol(e);
      });
      break;
    case 5:  // a new value, a new expression or a new name
      p.both("redefine " + definition, [&](Engine& e) {
        moveCurrent(e, position);
        return sym::redefineCurrentSymbol(e, definition);
      });
      break;
    case 6:
      p.both("set value", [&](Engine& e) {
        moveCurrent(e, position);
        sym::Symbol* s = e.list().current;
        if (!s) return 0;
        return sym::redefineCurrentSymbol(e, s->name + "=" + std::to_string(position * 0.5 - 1));
      });
      break;
    case 7:
      p.both("clear at " + std::to_string(position), [&](Engine& e) {
        moveCurrent(e, position);
        sym::Symbol* s = e.list().current;
        if (!s) return 0;
        sym::renameSymbol(e, s, {});
        sym::setExpressionText(e, *s, {});
        return 0;
      });
      break;
    case 8:
      p.both("evaluate " + text, [&](Engine& e) {
        double v = 0;
        int status = expression::calculateText(e, text.c_str(), &v);
        return status * 1000 + static_cast<int>(v * 8) % 1000;
      });
      break;
    default:
      p.both("recalculate", [](Engine& e) { return sym::recalculateAll(e); });
      break;
  }
}

TEST(IncrementalRecalculation, RandomCallsGiveWhatTheFullPassGives) {
  std::mt19937 r(4242);
  for (int round = 0; round < 300; ++round) {
    Pair p;
    int calls = 20 + static_cast<int>(r() % 60);
    for (int i = 0; i < calls; ++i) {
      randomCall(p, r);
      if (::testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "round " << round << " call " << i;
        return;
      }
    }
  }
}

// The cases the rule names, one by one, each against the reference.
TEST(IncrementalRecalculation, TheCasesThatMustBeEvaluatedAgain) {
  const std::vector<std::vector<std::string>> sequences = {
      {"x=1", "y=x+1", "z=y*2"},                          // nothing live: nothing changes
      {"f=FREQ()", "g=f*2", "h=3", "k=g+h"},              // FREQ and its dependants
      {"t=FREQTAB(1)", "u=t+1"},                          // a warning at every pass
      {"w=FOO(1)", "v=2"},                                // warning 20, then a quiet symbol
      {"s=1", "p=FREQ()-0.5", "q=1/p", "r=q"},            // fails at some frequencies
      {"a=2", "a2=a^FREQ()", "b=LOG(a2-1)"},              // out of range at some frequencies
      {"p=FREQ()-0.5", "q=FREQ()*0+1/p*2*FREQ()"},        // gives up between two FREQ() calls
  };
  for (const auto& sequence : sequences) {
    Pair p;
    for (const std::string& d : sequence)
      p.both("append " + d, [&](Engine& e) { return sym::insertDefinition(e, d, sym::kAppend); });
    for (int pass = 0; pass < 12; ++pass)
      p.both("recalculate", [](Engine& e) { return sym::recalculateAll(e); });
    EXPECT_FALSE(::testing::Test::HasFailure()) << sequence.front();
  }
}

// A settled list evaluates only its live symbols: the others keep their
// values even when the expression they hold would now say otherwise.
TEST(IncrementalRecalculation, ASettledListEvaluatesOnlyItsLiveSymbols) {
  Engine e;
  e.callbacks.frequency.set(frequencyA);
  for (const char* d : {"x=2", "f=FREQ()*x", "y=x*3", "g=f+y"})
    ASSERT_EQ(sym::insertDefinition(e, d, sym::kAppend), 0) << d;
  ASSERT_EQ(sym::recalculateAll(e), 0);
  EXPECT_TRUE(e.list().settled);
  ASSERT_EQ(e.list().live.size(), 2u);
  EXPECT_EQ(e.list().live[0]->name, "f");
  EXPECT_EQ(e.list().live[1]->name, "g");
  int before = callsOfA;
  ASSERT_EQ(sym::recalculateAll(e), 0);
  EXPECT_EQ(callsOfA, before + 1) << "one FREQ() call per pass";
  sym::Symbol* y = sym::findSymbol(e, "y");
  y->value = 100;  // not through the library: a pass over a settled list leaves it
  ASSERT_EQ(sym::recalculateAll(e), 0);
  EXPECT_EQ(y->value, 100);
  EXPECT_EQ(sym::findSymbol(e, "g")->value, sym::findSymbol(e, "f")->value + 100);
}

}  // namespace
}  // namespace rfsym::testing
