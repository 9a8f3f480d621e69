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
  const std::size_t kinds = sizeof pieces / sizeof pieces[0];
  std::mt19937 random(20240607);
  for (int n = 0; n < 200000; ++n) {
    std::string text;
    std::size_t length = 1 + random() % (n % 10 == 0 ? 40 : 10);
    for (std::size_t k = 0; k < length; ++k) text += pieces[random() % kinds];
    expectSame(text);
    if (HasFailure()) break;
  }
  EXPECT_GT(accepted_, 1000) << "the alphabet should make many valid texts";
}

}  // namespace
}  // namespace rfsym::testing
