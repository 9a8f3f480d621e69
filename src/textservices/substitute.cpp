// Parameters bound by text: every whole-name occurrence of a parameter is
// replaced by its value in parentheses, and the result is evaluated.
#include <string>
#include <string_view>
#include <utility>

#include "expression/expression.h"
#include "language/characters.h"
#include "language/number.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "textservices/textservices.h"

namespace rfsym::textservices {

namespace {

constexpr std::string_view kWrapper = "symbol(";
constexpr std::size_t kNone = std::string_view::npos;

// What may stand before a bound name: "(" opens a group, ")" never does.
// A blank is one by the rule the reader drops blanks by, so that a name the
// reader sees on its own is bound.
bool isLeading(char c) {
  return isBlank(c) || std::string_view("+-*/^(,").find(c) != kNone;
}

// What may stand after a bound name: a "(" would make it a function call.
bool isTrailing(char c) {
  return isBlank(c) || std::string_view("+-*/^,)").find(c) != kNone;
}

// One substitution pass over a text without its ";" tail.  The cursor only
// moves forward and the next marker and occurrence are searched from it, so
// the pass is linear in the length of the text.
class Substitution {
 public:
  Substitution(std::string_view text, std::string_view name, std::string_view value,
               std::string out)
      : text_(text), name_(name), value_(value), out_(std::move(out)),
        wrapper_(text.find(kWrapper)), occurrence_(text.find(name)) {}

  std::string run();

 private:
  std::size_t nextWrapper();
  std::size_t nextName();
  void unwrap(std::size_t at);
  void bind(std::size_t at);

  std::string_view text_;
  std::string_view name_;
  std::string_view value_;
  std::string out_;
  std::size_t pos_ = 0;     // start of the text not yet handled
  std::size_t wrapper_;     // first marker at or after pos_ (kNone: none left)
  std::size_t occurrence_;  // first occurrence of the name at or after pos_
};

// text -> {wrapper | occurrence | other text}; whichever comes first is handled.
std::string Substitution::run() {
  while (pos_ < text_.size()) {
    std::size_t w = nextWrapper();
    std::size_t n = nextName();
    if (w != kNone && (n == kNone || w < n)) {
      unwrap(w);
    } else if (n == kNone) {
      out_.append(text_.substr(pos_));
      pos_ = text_.size();
    } else {
      bind(n);
    }
  }
  return std::move(out_);
}

// A marker found earlier stays the first one until the cursor passes it.
std::size_t Substitution::nextWrapper() {
  if (wrapper_ != kNone && wrapper_ < pos_)
    wrapper_ = text_.find(kWrapper, pos_);
  return wrapper_;
}

// The same for the occurrences of the name.
std::size_t Substitution::nextName() {
  if (occurrence_ != kNone && occurrence_ < pos_)
    occurrence_ = text_.find(name_, pos_);
  return occurrence_;
}

// symbol(first, ...) -> "(" first ")": the other arguments are dropped and
// nothing inside is bound.  Without its closing parenthesis the wrapper and
// the rest of the text are kept as they stand.
void Substitution::unwrap(std::size_t at) {
  out_.append(text_.substr(pos_, at - pos_));
  std::size_t begin = at + kWrapper.size();
  std::size_t firstEnd = kNone;
  int depth = 1;
  for (std::size_t j = begin; j < text_.size(); ++j) {
    char c = text_[j];
    if (c == '(') ++depth;
    if (c == ',' && depth == 1 && firstEnd == kNone) firstEnd = j;
    if (c == ')' && --depth == 0) {
      if (firstEnd == kNone) firstEnd = j;
      out_ += '(';
      out_.append(text_.substr(begin, firstEnd - begin));
      out_ += ')';
      pos_ = j + 1;
      return;
    }
  }
  out_.append(text_.substr(at));
  pos_ = text_.size();
}

// An occurrence is bound only between a leading and a trailing delimiter; at
// the cursor, what was written last decides, so "aa" stays "aa".
void Substitution::bind(std::size_t at) {
  std::size_t after = at + name_.size();
  bool preceded = at > pos_ ? isLeading(text_[at - 1])
                            : out_.empty() || isLeading(out_.back());
  bool followed = after >= text_.size() || isTrailing(text_[after]);
  if (preceded && followed) {
    out_.append(text_.substr(pos_, at - pos_));
    out_ += '(';
    out_.append(value_);
    out_ += ')';
  } else {
    out_.append(text_.substr(pos_, after - pos_));
  }
  pos_ = after;
}

}  // namespace

// The ";" tail is set aside first; text before a "=" is copied unbound and
// the binding works on the trimmed text after it.
std::string substituteParameter(std::string_view expression, std::string_view name,
                                std::string_view valueText) {
  if (name.empty()) return std::string(expression);
  std::string_view text = expression;
  std::string_view tail;
  if (std::size_t semi = text.find(';'); semi != kNone) {
    tail = text.substr(semi);
    text = trimmed(text.substr(0, semi));
  }
  std::string head;
  if (std::size_t eq = text.find('='); eq != kNone) {
    head = text.substr(0, eq);
    text = trimmed(text.substr(eq + 1));
  }
  std::string out = Substitution(text, name, valueText, std::move(head)).run();
  out.append(tail);
  return out;
}

// Each pass binds one name in the output of the pass before.
std::string bindParameters(std::string_view expression, int count,
                           const char* const* names, const double* values) {
  std::string text(expression);
  for (int i = 0; i < count; ++i) {
    std::string_view name = names[i] ? trimmed(names[i]) : std::string_view();
    text = substituteParameter(text, name, valueToText(values[i]));
  }
  return text;
}

// The bound text goes to the engine as a host's text would: blank text is
// refused, and the engine removes the blanks.
int calculate(Engine& e, const std::string& text, double* result) {
  if (expression::isBlankText(text.c_str())) return engine::refuseBlank(e);
  return expression::calculateText(e, text.c_str(), result);
}

}  // namespace rfsym::textservices
