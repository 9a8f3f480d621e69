// The engine against a plain model of the same language: a doubly linked
// operation list with parent and child links, built and folded exactly as
// the language is defined, one node allocated at a time.  Random texts over
// a small alphabet must give the same status, code and value in both.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>

#include "expression/expression.h"
#include "expression/program.h"
#include "expression/text_cache.h"
#include "expression_fixture.h"

namespace rfsym::testing {
namespace {

struct ModelNode {
  int mark = 0;
  std::string name;
  double value = 0.0;
  ModelNode* next = nullptr;
  ModelNode* prev = nullptr;
  ModelNode* parent = nullptr;
  ModelNode* child = nullptr;
};

bool isOperatorMark(int m) {
  return m == '+' || m == '-' || m == '*' || m == '/' || m == '^' || m == ',';
}
bool isDelimiterChar(char c) { return std::strchr("+-*/^(),", c) != nullptr && c != '\0'; }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

class Model {
 public:
  std::map<std::string, double> symbols;
  double frequency = 0.0;
  int error = 0;

  // The whole evaluation of a text without blanks.
  int compute(std::string text, double* value) {
    *value = 0.0;
    if (text.size() > 4095) text.resize(4095);
    text = text.substr(0, text.find(';'));
    text_ = text;
    head_ = last_ = open_ = nullptr;
    nodes_.clear();
    int prev = '!';
    std::size_t i = 0;
    for (;;) {
      char c = at(i), next = at(i + 1);
      auto fail = [&](int code) {
        error = code;
        return 1;
      };
      if (c == '\0') {
        if (isOperatorMark(prev)) return fail(4);
        double v = 0.0;
        if (head_ && evaluateNodes(head_, &v)) return 1;
        *value = v;
        return 0;
      }
      bool badNext = std::strchr("^*/-+,", next) != nullptr;  // the end is in the set too
      if (c == '*' || c == '/' || c == '^') {
        if (prev == '!' || prev == '(' || prev == '^' || badNext) return fail(4);
        prev = c;
        ++i;
      } else if (c == '+' || c == '-') {
        if (prev == '+' || prev == '-' || prev == '*' || prev == '/' || badNext) return fail(4);
        prev = c;
        ++i;
      } else if (c == ',') {
        if (next == '^' || next == '*' || next == '/' || next == '\0') return fail(4);
        prev = ',';
        ++i;
        if (at(i) == '+' || at(i) == '-') {
          append(',', "", 0.0, false);
          prev = at(i);
          ++i;
        }
      } else if (c == '(') {
        if (prev == '.') return fail(5);
        append(prev == '(' ? '+' : prev, "", 0.0, false);
        append('(', "", 0.0, true);
        prev = '(';
        ++i;
      } else if (c == ')' && prev == '(') {
        std::string n = upper(last_->name);
        if (n != "FREQ" && n != "EPS0" && n != "MU0" && n != "C0") return fail(10);
        if (reduceGroup()) return 1;
        prev = '.';
        ++i;
      } else if (c == ')') {
        if (isOperatorMark(prev)) return fail(4);
        if (reduceGroup()) return 1;
        ++i;
      } else {
        std::size_t end = scan(i);
        std::string token = text_.substr(i, end - i);
        bool number = isDigitChar(token[0]) || token[0] == '.';
        if (at(end) == '(') {
          if (number || prev == '.') return fail(5);
          append(prev == '(' ? '+' : prev, "", 0.0, false);
          append('(', token, 0.0, true);
          prev = '(';
          i = end + 1;
          continue;
        }
        double v = 0.0;
        if (number) {
          std::string t = token[0] == '.' ? "0" + token : token;
          v = std::strtod(t.c_str(), nullptr);
        } else if (symbols.count(token)) {
          v = symbols[token];
        } else {
          return fail(7);
        }
        if (prev == '.') return fail(22);
        append(prev == '(' ? '!' : prev, "", v, false);
        prev = '.';
        i = end;
      }
    }
  }

 private:
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  static std::string upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  }

  std::size_t scan(std::size_t p) const {
    if (isDigitChar(at(p)) || at(p) == '.') {
      while (isDigitChar(at(p)) || at(p) == '.') ++p;
      if (at(p) == 'e' || at(p) == 'E') {
        ++p;
        if (at(p) == '+' || at(p) == '-') ++p;
        while (isDigitChar(at(p))) ++p;
      }
      return p;
    }
    while (at(p) != '\0' && !isDelimiterChar(at(p))) ++p;
    return p;
  }

  void append(int mark, const std::string& name, double value, bool opens) {
    nodes_.emplace_back();
    ModelNode* n = &nodes_.back();
    if (!last_) {
      head_ = n;
      open_ = nullptr;
    } else if (opens) {
      open_ = last_;
      last_->child = n;
      n->parent = last_;
    } else {
      n->prev = last_;
      n->parent = open_;
      last_->next = n;
    }
    last_ = n;
    n->mark = mark;
    n->name = name;
    n->value = value;
  }

  // Removes p, the node before s, after s has absorbed it.
  void unlinkBefore(ModelNode* s, ModelNode*& first) {
    ModelNode* p = s->prev;
    s->mark = p->mark;
    s->prev = p->prev;
    if (p->prev) p->prev->next = s;
    if (p == first) {
      first = s;
      if (p->parent && p->parent->child == p) p->parent->child = s;
    }
    if (p == head_) head_ = s;
  }

  int evaluateNodes(ModelNode* first, double* out) {
    for (ModelNode* s = first; s; s = s->next) {  // powers
      if (s->mark == '^' && s->prev) {
        double base = s->prev->value, exponent = s->value;
        double magnitude = std::fabs(exponent);
        bool fraction = !std::isnan(magnitude) &&
                        (magnitude >= 2147483648.0 || magnitude - static_cast<int>(magnitude) > 0);
        if (fraction && base < 0) return error = 23, 1;
        if (base == 0) {
          s->value = base;
        } else if (exponent >= 0) {
          s->value = std::pow(base, exponent);
        } else {
          double t = std::pow(base, magnitude);
          s->value = t == 0 ? t : 1 / t;
        }
        unlinkBefore(s, first);
      }
      if (s->child) break;
    }
    for (ModelNode* s = first; s; s = s->next) {  // products
      if ((s->mark == '*' || s->mark == '/') && s->prev) {
        if (s->mark == '*') {
          s->value = s->prev->value * s->value;
        } else {
          if (s->value == 0 || std::isnan(s->value)) return error = 8, 1;
          s->value = s->prev->value / s->value;
        }
        unlinkBefore(s, first);
      }
      if (s->child) break;
    }
    count_ = 0;
    double running = 0.0;
    for (ModelNode* s = first; s;) {  // sums and arguments
      double& target = count_ > 0 ? args_[count_ - 1] : running;
      if (s->mark == '!') running = s->value;
      if (s->mark == '+') target += s->value;
      if (s->mark == '-') target -= s->value;
      if (s->mark == ',' && count_ < 16) args_[count_++] = s->value;
      if (s->child) return error = 9, 1;
      if (head_ == s) head_ = s->next;
      if (open_ == s) open_ = nullptr;
      if (last_ == s) last_ = nullptr;
      s = s->next;
    }
    *out = running;
    return 0;
  }

  int reduceGroup() {
    if (!last_) return error = 6, 1;
    ModelNode* call = last_->parent;
    last_ = call;
    if (!call || !call->child) return error = 6, 1;
    std::string name = call->child->name.substr(0, 511);
    call->child->mark = '.';
    if (evaluateNodes(call->child, &call->value)) return 1;
    call->child = nullptr;
    if (!name.empty() && applyBuiltin(name, call)) return 1;
    open_ = call->parent;
    return 0;
  }

  // The built-ins the random texts use.
  int applyBuiltin(const std::string& name, ModelNode* call) {
    std::string n = upper(name);
    double a = call->value;
    if (n == "MAX" || n == "MIN") {
      for (int i = 0; i < count_; ++i)
        if (n == "MAX" ? !(a >= args_[i]) : args_[i] < a) a = args_[i];
    } else if (n == "IF") {
      a = count_ == 2 ? (a > 0 ? args_[0] : args_[1]) : count_ == 1 ? (a > 0 ? args_[0] : 0) : 0;
    } else if (n == "LOG") {
      if (a <= 0) return error = 23, 1;
      a = std::log(a);
    } else if (n == "C0") {
      a = 299792458;
    } else if (n == "FREQ") {
      a = frequency;
    } else {
      a = 0;
      error = 20;
    }
    call->value = a;
    return 0;
  }

  std::string text_;
  std::deque<ModelNode> nodes_;  // a node is never reused within one evaluation
  ModelNode* head_ = nullptr;
  ModelNode* last_ = nullptr;
  ModelNode* open_ = nullptr;
  double args_[16] = {};
  int count_ = 0;
};

double modelFrequency() { return 2.5; }

// A text of 1 to longest pieces of the alphabet, drawn at random.
template <std::size_t N>
std::string randomText(std::mt19937& random, const char* const (&pieces)[N], std::size_t longest) {
  std::string text;
  std::size_t length = 1 + random() % longest;
  for (std::size_t k = 0; k < length; ++k) text += pieces[random() % N];
  return text;
}

class Equivalence : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    for (auto [name, value] : {std::pair<const char*, double>{"x", 3}, {"y", -0.5}, {"nul", 0}}) {
      define(name, value);
      model_.symbols[name] = value;
    }
    FreqFunction(modelFrequency);
    model_.frequency = 2.5;
  }

  void expectSame(const std::string& text) {
    model_.error = 0;
    double expected = 0.0;
    int status = model_.compute(text, &expected);
    Outcome o = calc(text);
    bool same = o.status == status && o.error == model_.error &&
                (std::memcmp(&o.value, &expected, sizeof expected) == 0 ||
                 (std::isnan(o.value) && std::isnan(expected)));
    EXPECT_TRUE(same) << "text " << shown(text) << ": engine " << o << ", model {status " << status
                      << ", value " << expected << ", error " << model_.error << "}";
    ++(status == 0 ? accepted_ : rejected_);
  }

  Model model_;
  int accepted_ = 0, rejected_ = 0;
};

TEST_F(Equivalence, HandPickedOrders) {
  for (const char* text : {"1/(2", "2x", "2z", "(-8)^0.5*(1", "1/0+(-8)^0.5", "MAX(1,(2,3/0",
                           "(1,2)*3", "-(2)^2", "0^(-1)", "(-0)", "+(-0)", "(,-0)", "MAX(,,-1)",
                           "2^3^2", "(2)^(3)^(2)", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18-1",
                           "x(1)", "FOO(1)+2", "LOG(0)+(", "C0()^2/C0()", "(((1)))2"})
    expectSame(text);
}

// Random texts over the alphabet: a fixed seed, so a failure repeats.
TEST_F(Equivalence, RandomTexts) {
  const char* pieces[] = {"1", "2", "0", ".5", "2e", "1.5.2", "x", "y", "nul", "z", "(", "(", ")",
                          ")", "+", "-", "*", "/", "^", ",", "MAX(", "min(", "IF(", "LOG(",
                          "C0(", "FREQ(", "FOO(", ";", "2x", "-(", "(-", ",-", "1e400", "0^"};
  std::mt19937 random(20240607);
  for (int n = 0; n < 200000; ++n) {
    std::string text = randomText(random, pieces, n % 10 == 0 ? 40 : 10);
    expectSame(text);
    if (HasFailure()) break;
  }
  EXPECT_GT(accepted_, 1000) << "the alphabet should make many valid texts";
}


// The compiled form against the interpreter it replaces: the same status,
// value to the bit, last error and recorded name, on the random texts, run
// twice so that the second run uses the names bound by the first.
struct Exact {
  int status;
  std::uint64_t bits;
  int error;
  std::string name;
  std::string diagnostics;  // where the failure or warning stands, and what it names
  bool operator==(const Exact& o) const {
    return status == o.status && bits == o.bits && error == o.error && name == o.name &&
           diagnostics == o.diagnostics;
  }
};

std::ostream& operator<<(std::ostream& os, const Exact& x) {
  return os << "{status " << x.status << ", bits " << std::hex << x.bits << std::dec << ", error "
            << x.error << ", name '" << x.name << "', " << x.diagnostics << "}";
}

// The diagnostics of the last evaluation of text: the place as an offset
// into it (a place still held as a pointer, or one already mapped).
std::string diagnosticsOf(const char* base) {
  const engine::Diagnostics& d = defaultEngine().error.diag;
  long where = d.where && base ? static_cast<long>(d.where - base) : -1;
  return "where " + std::to_string(where) + " offset " + std::to_string(d.offset) + " function '" +
         d.function + "' symbol '" + d.symbol + "' file '" + d.file + "'";
}

Exact exactOf(int status, double value, const char* base = nullptr) {
  Engine& e = defaultEngine();
  Exact x{status, 0, e.error.last, e.error.name, diagnosticsOf(base)};
  std::memcpy(&x.bits, &value, sizeof value);
  return x;
}

std::uint64_t bitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof v);
  return bits;
}

void clearError() {
  Engine& e = defaultEngine();
  e.error.set(0);
  e.error.recordName("-");
  e.error.diag.clear();
}

Exact interpreted(const std::string& text) {
  clearError();
  double v = -1.0;
  int status = expression::computeExpression(defaultEngine(), text, &v);
  return exactOf(status, v, text.data());
}

Exact compiled(expression::Program& p, const std::string& text) {
  clearError();
  double v = -1.0;
  std::string window(std::string_view(text).substr(0, text.find(';')).substr(0, 4095));
  int status = expression::runProgram(defaultEngine(), p, window, &v);
  return exactOf(status, v, window.data());  // a place stands in the text run
}

Exact throughExport(int set, const std::string& text, bool keep = true) {
  defaultEngine().keepHostTexts = keep;
  clearError();
  double v = -1.0;
  int status = calculateExpression(set, text.c_str(), &v);
  return exactOf(status, v);
}

TEST_F(Equivalence, ProgramsDoWhatTheInterpreterDoes) {
  const char* pieces[] = {"1", "2", "0", ".5", "2e", "1.5.2", "x", "y", "nul", "z", "(", "(", ")",
                          ")", "+", "-", "*", "/", "^", ",", "MAX(", "min(", "IF(", "LOG(",
                          "C0(", "FREQ(", "FOO(", ";", "2x", "-(", "(-", ",-", "1e400", "0^",
                          "ATAN2(", "FREQTAB(", "SQRT(", "ROUND(", "1e-3", "7.25e+2", "x1",
                          "AND(", "PI(", "SGN(", "2.", "00012", "123456789012345678901"};
  std::mt19937 random(77031);
  for (int n = 0; n < 100000; ++n) {
    std::string text = randomText(random, pieces, n % 10 == 0 ? 40 : 12);
    std::string window = text.substr(0, text.find(';'));
    expression::Program p = expression::compileProgram(window);
    Exact expected = interpreted(text);
    Exact first = compiled(p, text);
    Exact again = compiled(p, text);
    ASSERT_EQ(first, expected) << "text " << shown(text);
    ASSERT_EQ(again, expected) << "text " << shown(text);
    if (n % 7 == 0) {  // the export: read, then compiled, then from the cache
      Exact read = throughExport(set_, text, false);
      for (int round = 0; round < 3; ++round)
        ASSERT_EQ(throughExport(set_, text), read) << "text " << shown(text) << " round " << round;
    }
  }
}

// A kept text resolves its names against the set as it is at each run: a
// symbol defined, revalued, renamed, deleted or in another set is seen.
TEST_F(Equivalence, KeptTextsNeverAnswerFromThePast) {
  const std::string text = "q*2+x";
  auto run = [&] { return throughExport(set_, text); };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run().error, 7) << "q is not defined yet";
  EXPECT_EQ(std::string(defaultEngine().error.name), "q");
  ASSERT_EQ(addSymbol(set_, "q", "4"), 0);  // the set recalculates: x is 0 from here on
  EXPECT_EQ(run().bits, bitsOf(8.0));
  ASSERT_EQ(setSymbolValue(set_, "q", 5), 0);
  EXPECT_EQ(run().bits, bitsOf(10.0));
  ASSERT_EQ(findCurrentSymbol(set_, "q"), 0);
  ASSERT_EQ(setCurrentSymbol(set_, "r=6"), 0);
  Exact renamed = run();
  EXPECT_EQ(renamed.status, 1);
  EXPECT_EQ(renamed.error, 7);
  EXPECT_EQ(renamed.name, "q");
  ASSERT_EQ(setCurrentSymbol(set_, "q=1"), 0);
  EXPECT_EQ(run().bits, bitsOf(2.0));
  ASSERT_EQ(deleteCurrentSymbol(set_), 0);
  EXPECT_EQ(run().error, 7);
  int other = -1;
  ASSERT_EQ(newSymbols(&other), 0);
  ASSERT_EQ(addSymbol(other, "q", "100"), 0);
  ASSERT_EQ(addSymbol(other, "x", "-1"), 0);
  EXPECT_EQ(throughExport(other, text).bits, bitsOf(199.0));
  EXPECT_EQ(run().error, 7) << "the first set still has no q";
  ASSERT_EQ(closeSymbols(other), 0);
  int third = -1;
  ASSERT_EQ(newSymbols(&third), 0);
  EXPECT_EQ(throughExport(third, text).error, 7) << "a new set in the old one's place";
}

// A hit neither allocates nor converts: the same text in a loop.
TEST_F(Equivalence, KeptTextsAreBoundedAndForgetTheOldest) {
  Engine& e = defaultEngine();
  for (int i = 0; i < 3000; ++i) {
    std::string text = "x+" + std::to_string(i);
    for (int k = 0; k < 2; ++k) ASSERT_EQ(throughExport(set_, text).bits, bitsOf(3.0 + i));
  }
  EXPECT_LE(e.texts.size(), expression::TextCache::kMaxEntries);
  EXPECT_LE(e.texts.bytes(), expression::TextCache::kMaxBytes);
  EXPECT_GT(e.texts.size(), 0u);
  // The oldest went; the newest stay and still give their values.
  EXPECT_EQ(e.texts.find("x+0", expression::textHash("x+0")), nullptr);
  EXPECT_NE(e.texts.find("x+2999", expression::textHash("x+2999")), nullptr);
  for (int i = 2990; i < 3000; ++i)
    EXPECT_EQ(throughExport(set_, "x+" + std::to_string(i)).bits, bitsOf(3.0 + i));
  std::string big(4000, '1');
  for (int k = 0; k < 3; ++k) EXPECT_EQ(throughExport(set_, big).status, 0);
}


// Texts beyond what a program's registers hold are read by the interpreter;
// texts just inside run as code.  Both give what the interpreter gives.
TEST_F(Equivalence, LongTextsOnBothSidesOfTheRegisterLimit) {
  auto sumOf = [](int count, const char* name) {
    std::string text = "1";
    for (int i = 2; i <= count; ++i) text += std::string("+") + name + "*" + std::to_string(i);
    return text;
  };
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "(x-" + std::to_string(i) + ")*(";
    text += "y";
    for (int i = 0; i < depth; ++i) text += "+1)";
    return text;
  };
  std::string manyArguments = "MAX(1";
  for (int i = 0; i < 40; ++i) manyArguments += "," + std::to_string(i) + "*x-y";
  manyArguments += ")+MIN(x,y,nul)";
  const struct {
    std::string text;
    bool runsAsCode;
  } cases[] = {
      {sumOf(120, "x"), true},   {sumOf(240, "x"), true},  {sumOf(254, "x"), false},
      {sumOf(600, "y"), false},  {nested(60), true},       {nested(200), false},
      {manyArguments, true},     {sumOf(200, "x") + "/nul", true},
  };
  for (const auto& c : cases) {
    expression::Program p = expression::compileProgram(c.text);
    EXPECT_EQ(p.code() != nullptr, c.runsAsCode) << shown(c.text);
    Exact expected = interpreted(c.text);
    EXPECT_EQ(compiled(p, c.text), expected) << shown(c.text);
    EXPECT_EQ(compiled(p, c.text), expected) << shown(c.text);
    for (int round = 0; round < 3; ++round)
      EXPECT_EQ(throughExport(set_, c.text), throughExport(set_, c.text, false)) << shown(c.text);
  }
}

// A program that gives up after asking the host for the frequency hands
// what it heard to the interpreter: the host is asked exactly as often as
// when the text is only read.
int heardCalls = 0;
double countedFrequency() { return 1.0 + 0.5 * heardCalls++; }

TEST_F(Equivalence, AProgramThatGivesUpAsksTheHostNoMoreOften) {
  FreqFunction(countedFrequency);
  for (const char* text : {"FREQ()*0+1/nul*2*FREQ()", "FREQ()+FREQ()/nul", "FREQ()/nul+FREQ()",
                           "(FREQ()-1)^0.5*FREQ()+y^0.5", "LOG(FREQ()-1)+FREQ()", "FREQ()*2+x"}) {
    heardCalls = 0;
    Exact expected = interpreted(text);
    const int calls = heardCalls;
    ASSERT_GT(calls, 0) << text;
    expression::Program p = expression::compileProgram(text);
    ASSERT_NE(p.code(), nullptr) << text;
    for (int round = 0; round < 2; ++round) {
      heardCalls = 0;
      EXPECT_EQ(compiled(p, text), expected) << text;
      EXPECT_EQ(heardCalls, calls) << text;
    }
    for (int round = 0; round < 3; ++round) {
      heardCalls = 0;
      Exact kept = throughExport(set_, text);
      EXPECT_EQ(heardCalls, calls) << text << " round " << round;
      EXPECT_EQ(kept.status, expected.status) << text;
      EXPECT_EQ(kept.bits, expected.bits) << text;
      EXPECT_EQ(kept.error, expected.error) << text;
    }
  }
}

// A text is kept the second time it comes, even when other texts filed
// under the same part of the hash come between its two visits.
TEST_F(Equivalence, TextsThatShareWhereTheyAreNotedAreAllKept) {
  std::vector<std::string> texts;
  const std::uint64_t set = expression::textHash("x+0") & 511;
  for (int i = 0; texts.size() < 4 && i < 1000000; ++i) {
    std::string text = "x+" + std::to_string(i);
    if ((expression::textHash(text) & 511) == set) texts.push_back(text);
  }
  ASSERT_EQ(texts.size(), 4u);
  for (int round = 0; round < 2; ++round)
    for (const std::string& text : texts) throughExport(set_, text);
  Engine& e = defaultEngine();
  for (const std::string& text : texts)
    EXPECT_NE(e.texts.find(text, expression::textHash(text)), nullptr) << text;
}

// Texts a host writes a value into, differing only in the middle: each one
// read once is never kept, and one that comes again soon after is.
TEST_F(Equivalence, ATextReadOnceIsNotKept) {
  Engine& e = defaultEngine();
  auto text = [](int i) {
    return "(x*2+y/3)*(x-y)+y*(1+0*" + std::to_string(10000 + i) + ")+x/3-y^2+x*y";
  };
  const std::size_t before = e.texts.size();
  ASSERT_LE(before + 3, expression::TextCache::kMaxEntries);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(throughExport(set_, text(i)).status, 0);
  EXPECT_EQ(e.texts.size(), before) << "a text read once was taken for one seen before";
  for (int i : {1997, 1998, 1999}) ASSERT_EQ(throughExport(set_, text(i)).status, 0);
  EXPECT_EQ(e.texts.size(), before + 3);
}

// While every text is new, only one call in 56 to 71 looks its text up; a
// text that then comes call after call is kept within twice the longest
// gap, and from then on every call looks up again.
TEST_F(Equivalence, WhileEveryTextIsNewFewCallsLookUpAndARepeatedTextIsStillKept) {
  using expression::TextCache;
  using expression::textHash;
  Engine& e = defaultEngine();
  auto fresh = [](int i) { return "x*y-(y+0*" + std::to_string(20000 + i) + ")/3+x"; };
  const std::size_t before = e.texts.size();
  ASSERT_LE(before + 2, TextCache::kMaxEntries);
  int i = 0;
  for (; i < static_cast<int>(TextCache::kIdleLimit); ++i)
    ASSERT_EQ(throughExport(set_, fresh(i)).status, 0);
  ASSERT_TRUE(e.texts.sparse());
  const std::size_t looked = e.texts.sparseLookups();
  constexpr int kStream = 8000;
  for (int end = i + kStream; i < end; ++i) ASSERT_EQ(throughExport(set_, fresh(i)).status, 0);
  const std::size_t sparseLookups = e.texts.sparseLookups() - looked;
  EXPECT_GE(sparseLookups, kStream / TextCache::kGapLongest);
  EXPECT_LE(sparseLookups, kStream / TextCache::kGapShortest + 1);
  EXPECT_EQ(e.texts.size(), before);
  EXPECT_TRUE(e.texts.sparse());

  const std::string again = "x*y-(y+0*7)/3+x*x";
  int calls = 0;
  while (e.texts.find(again, textHash(again)) == nullptr && calls < 1000) {
    ASSERT_EQ(throughExport(set_, again), throughExport(set_, again, false));
    ++calls;
  }
  EXPECT_LE(calls, static_cast<int>(2 * TextCache::kGapLongest))
      << "calls before the repeated text was kept";
  EXPECT_FALSE(e.texts.sparse());
  // Every call looks up again: a text's second call keeps it.
  const std::string other = "x*y-(y+0*8)/3+x*x";
  for (int k = 0; k < 2; ++k) ASSERT_EQ(throughExport(set_, other).status, 0);
  EXPECT_NE(e.texts.find(other, textHash(other)), nullptr);
  EXPECT_EQ(e.texts.size(), before + 2);
}

// A text that comes back among new ones at a fixed period while the
// lookups are sparse meets lookups at every period, and is kept.
TEST_F(Equivalence, ATextThatComesBackAmongNewOnesIsKeptWhileLookupsAreSparse) {
  using expression::TextCache;
  using expression::textHash;
  Engine& e = defaultEngine();
  int n = 0;
  auto fresh = [&n] { return "y/(x+0*" + std::to_string(30000 + n++) + ")-x"; };
  for (int period : {2, 3, 8, 16}) {
    SCOPED_TRACE("period " + std::to_string(period));
    while (!e.texts.sparse()) ASSERT_EQ(throughExport(set_, fresh()).status, 0);
    const std::string again = "y/(x+0*" + std::to_string(period) + ")-x*y";
    int arrivals = 0;
    while (e.texts.find(again, textHash(again)) == nullptr && arrivals < 5000) {
      for (int k = 1; k < period; ++k) ASSERT_EQ(throughExport(set_, fresh()).status, 0);
      ASSERT_EQ(throughExport(set_, again).status, 0);
      ++arrivals;
    }
    EXPECT_LE(arrivals, 1000) << "arrivals before the text was kept (127 on average)";
    EXPECT_FALSE(e.texts.sparse());
  }
}

}  // namespace
}  // namespace rfsym::testing
