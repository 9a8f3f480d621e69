// The one-pass parser: a character-driven state machine that appends one
// node per operand and two per call or parenthesis, and folds each group the
// moment its ")" arrives.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "expression/evaluator.h"
#include "expression/expression.h"
#include "expression/number.h"
#include "expression/scanner.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "symbols/symbols.h"

namespace rfsym::expression {

namespace {

using namespace engine;

constexpr char kEnd = '\0';  // what "the character after" is at the end of the text

// What the rules ask of a byte, as the next character or as the previous
// mark, in one table so that each rule is one lookup.
enum ByteRule : std::uint8_t {
  kBadAfterOperator = 1,  // "+", "-", "*", "/", "^", "," or the end
  kBadAfterComma = 2,     // "*", "/", "^" or the end
  kExpectsOperand = 4,    // a previous mark after which an operand must come
  kNoProductAfter = 8,    // "*", "/", "^" may not follow "!", "(", "^"
  kNoSignAfter = 16,      // "+", "-" may not follow "+", "-", "*", "/"
  kPlain = 32,            // a byte calculateExpression keeps, other than ";"
};

using ByteRules = std::array<std::uint8_t, 256>;

constexpr void mark(ByteRules& t, std::string_view bytes, unsigned rules) {
  for (char c : bytes) t[static_cast<unsigned char>(c)] |= static_cast<std::uint8_t>(rules);
}

constexpr ByteRules byteRules() {
  ByteRules t{};
  for (int c = 0x21; c < 0x80; ++c) t[c] = kPlain;
  t[';'] = 0;
  mark(t, "+-*/^,", kBadAfterOperator | kExpectsOperand);
  mark(t, "*/^", kBadAfterComma);
  mark(t, "!(^", kNoProductAfter);
  mark(t, "+-*/", kNoSignAfter);
  t[0] = kBadAfterOperator | kBadAfterComma;  // the end of the text
  return t;
}
constexpr ByteRules kByteRules = byteRules();

bool hasRule(char c, ByteRule rule) { return kByteRules[static_cast<unsigned char>(c)] & rule; }

bool expectsOperand(char mark) { return hasRule(mark, kExpectsOperand); }

class Parser {
 public:
  Parser(Engine& e, Machine& m, std::string_view text) : e_(e), m_(m), text_(text) {}
  int run(double* value);

 private:
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : kEnd; }
  // Every refusal of the parser stands at the character being read.  Out
  // of line, so that the paths of a text that reads well stay as they were.
  int fail(int code, std::size_t ahead = 0) {
    e_.error.set(code);
    notePlace(e_, text_.data() + pos_ + ahead);
    return 1;
  }
  int placeFoldFailure(std::size_t from, std::size_t to);
  int placeGroupFailure();
  int placeLevelFailure();
  void openCall(std::size_t nameOffset, std::size_t nameLength);
  int resolveOperand(const Token& token, double& value);
  int infix(char c, ByteRule notAfter);
  int comma();
  int open();
  int close();
  int operand();
  int numberOperand(double number, std::size_t after);
  int place(double value, std::size_t after);
  int finish(double* value);

  Engine& e_;
  Machine& m_;
  std::string_view text_;
  std::size_t pos_ = 0;
  char prev_ = '!';  // the previous mark: what came before the current character
};

// A call node (a leading call after "(" adds to the empty level) and its
// group node, which opens the new innermost level.
void Parser::openCall(std::size_t nameOffset, std::size_t nameLength) {
  m_.append(prev_ == '(' ? '+' : prev_, 0.0);
  m_.openLevel(nameOffset, nameLength);
  m_.append('(', 0.0);
}

// operand -> number | symbol name; a name no visible symbol bears is code 7.
int Parser::resolveOperand(const Token& token, double& value) {
  const char* first = token.text.data();
  if (token.number) {  // only the valid leading part counts
    parseLeadingNumber(first, first + token.text.size(), false, value);
    return 0;
  }
  const symbols::Symbol* s = symbols::findSymbol(e_, e_.list(), e_.recalculation != nullptr, token.text, token.hash);
  if (!s) {
    e_.error.recordName(token.text);
    return fail(kUndefined);
  }
  value = s->value;
  return 0;
}

// An operator: "*", "/", "^" stand only between two terms; "+", "-" are
// infix or a sign at the start and after "(".  notAfter names the previous
// marks that refuse it.
int Parser::infix(char c, ByteRule notAfter) {
  if (hasRule(prev_, notAfter) || hasRule(at(pos_ + 1), kBadAfterOperator))
    return fail(kMisplacedOperator, hasRule(prev_, notAfter) ? 0 : 1);  // it, or what follows
  prev_ = c;
  ++pos_;
  return 0;
}

// "," starts the next argument; a sign after it applies to a 0 placed first.
int Parser::comma() {
  if (hasRule(at(pos_ + 1), kBadAfterComma)) return fail(kMisplacedOperator, 1);
  prev_ = ',';
  ++pos_;
  char c = at(pos_);
  if (c == '+' || c == '-') {
    m_.append(',', 0.0);
    prev_ = c;
    ++pos_;
  }
  return 0;
}

// "(" opens a plain group; never right after a term.
int Parser::open() {
  if (prev_ == '.') return fail(kMisplacedParen);
  openCall(pos_, 0);
  prev_ = '(';
  ++pos_;
  return 0;
}

// ")" folds the innermost group; empty parentheses only for the constants.
int Parser::close() {
  if (prev_ == '(') {
    const Level& level = m_.levels[m_.levelCount - 1];
    if (!allowsEmptyCall(text_.substr(level.nameOffset, level.nameLength)))
      return fail(kEmptyParens);
    prev_ = '.';
  } else if (expectsOperand(prev_)) {
    return fail(kMisplacedOperator);
  }
  if (reduceGroup(e_, m_, text_)) return placeGroupFailure();
  ++pos_;
  return 0;
}

// The group closed at pos_ failed.
int Parser::placeGroupFailure() {
  if (e_.error.last == kUnopenedParen) {
    notePlace(e_, text_.data() + pos_);
    return 1;
  }
  std::size_t from = 0;
  if (e_.error.diag.failedMark) {  // the group that failed is still open
    const Level& level = m_.levels[m_.levelCount - 1];
    from = level.nameOffset + level.nameLength + 1;
  }
  return placeFoldFailure(from, pos_);
}

// The outermost level failed at the end of the text.
int Parser::placeLevelFailure() {
  if (e_.error.last != kUnclosedParen) return placeFoldFailure(0, text_.size());
  const Level& open = m_.levels[0];  // the outermost group left open
  notePlace(e_, text_.data() + open.nameOffset + open.nameLength);
  return 1;
}

// A failure found while the level [from, to) was folded stands at its
// operator, which the fold counted among the level's operators of its kind.
// A function's failure has placed itself.
int Parser::placeFoldFailure(std::size_t from, std::size_t to) {
  Diagnostics& d = e_.error.diag;
  char mark = d.failedMark;
  if (!mark) return 1;
  d.failedMark = 0;
  int depth = 0, seen = 0;
  for (std::size_t i = from; i < to; ++i) {
    char c = text_[i];
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth == 0 && c == mark && ++seen == d.failedCount) {
      notePlace(e_, text_.data() + i);
      return 1;
    }
  }
  notePlace(e_, text_.data() + to);
  return 1;
}

// A token: a call when "(" follows it (never a number), else an operand.
// The operand is resolved before a misplaced term is reported.  A short
// number is converted as it is read.
int Parser::operand() {
  const char* first = text_.data() + pos_;
  double number = 0.0;
  const char* end = nullptr;
  if ((isDigit(*first) || *first == '.') &&
      readShortNumber(first, text_.data() + text_.size(), number, end))
    return numberOperand(number, static_cast<std::size_t>(end - text_.data()));
  Token token;
  std::size_t after = scanToken(text_, pos_, token);
  if (at(after) == '(') {
    if (token.number || prev_ == '.') return fail(kMisplacedParen, after - pos_);  // at the "("
    openCall(pos_, after - pos_);
    prev_ = '(';
    pos_ = after + 1;
    return 0;
  }
  double value = 0.0;
  if (resolveOperand(token, value)) return 1;
  return place(value, after);
}

// A number read in one go; as a token, never a call.
int Parser::numberOperand(double number, std::size_t after) {
  if (at(after) == '(') return fail(kMisplacedParen, after - pos_);
  return place(number, after);
}

// A resolved operand goes onto the list, unless a term stands just before.
int Parser::place(double value, std::size_t after) {
  if (prev_ == '.') return fail(kOperandAfterOperand);
  m_.append(prev_ == '(' ? '!' : prev_, value);
  prev_ = '.';
  pos_ = after;
  return 0;
}

// The end of the text: the outermost level is folded; a group still open
// is reported once the passes reach it.
int Parser::finish(double* value) {
  if (expectsOperand(prev_)) return fail(kMisplacedOperator);
  double result = 0.0;
  if (evaluateLevel(e_, m_, 0, &result)) return placeLevelFailure();
  *value = result;
  return 0;
}

// expression -> {character}: each character acts by the rule of its kind;
// a name or a number is read as one token.
int Parser::run(double* value) {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    int failed;
    switch (c) {
      case '*': case '/': case '^': failed = infix(c, kNoProductAfter); break;
      case '+': case '-': failed = infix(c, kNoSignAfter); break;
      case ',': failed = comma(); break;
      case '(': failed = open(); break;
      case ')': failed = close(); break;
      default: failed = operand(); break;
    }
    if (failed) return 1;
  }
  return finish(value);
}

// The text the parser reads: at most the window, up to the first ";" (a
// comment follows it) or zero byte.
std::string_view window(std::string_view text) {
  std::size_t n = text.size() < kWindowLength ? text.size() : kWindowLength;
  if (n == 0) return {};
  for (char end : {';', '\0'})
    if (const void* at = std::memchr(text.data(), end, n))
      n = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
  return text.substr(0, n);
}

// Counts a running evaluation.  A host callback that evaluates in the middle
// of another evaluation gets storage of its own instead of the shared one.
class Running {
 public:
  explicit Running(Engine& e) : e_(e) {
    if (e.machine.depth > 0) own_ = std::make_unique<Machine>();
    ++e.machine.depth;
  }
  ~Running() { --e_.machine.depth; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  Machine& machine() { return own_ ? *own_ : e_.machine; }

 private:
  Engine& e_;
  std::unique_ptr<Machine> own_;
};

// Bytes 0x21 to 0x7F are kept; every other byte is a blank.
bool kept(char c) { return !isBlank(c); }

bool plain(char c) { return hasRule(c, kPlain); }

// The length of the run of plain bytes that starts the text, at most the
// window.  Four bytes a step: a byte is read only after the one before it
// proved plain, so the zero byte is never passed.
std::size_t plainPrefix(const char* text) {
  std::size_t n = 0;
  while (n + 4 <= kWindowLength && plain(text[n]) && plain(text[n + 1]) && plain(text[n + 2]) &&
         plain(text[n + 3]))
    n += 4;
  while (n < kWindowLength && plain(text[n])) ++n;
  return n;
}

// Whether none of the n bytes is a blank or ";", tested without a branch
// per byte so that the compiler can test many bytes at once.  A plain byte
// read as a signed 8-bit number is above 32.
bool allPlain(const char* text, std::size_t n) {
  std::uint8_t bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<signed char>(text[i]);
    bad |= static_cast<std::uint8_t>((c <= 0x20) | (c == ';'));
  }
  return bad == 0;
}

// The plain run that starts the text: the library's length search finds
// the window's end, and a text that is plain up to there, the common case,
// needs no byte-by-byte scan.
std::size_t plainRun(const char* text) {
  std::size_t n = strnlen(text, kWindowLength);
  return allPlain(text, n) ? n : plainPrefix(text);
}

// Evaluates a text that is already cut to its window.
int evaluateWindow(Engine& e, std::string_view read, double* value) {
  *value = 0.0;
  Running running(e);
  Machine& m = running.machine();
  m.prepare(read.size());
  int status = Parser(e, m, read).run(value);
  m.nodeCount = m.levelCount = 0;  // on failure the rest of the list is released
  return status;
}

// A text whose plain run stops at a blank after n bytes: what is kept of
// it is copied and read from the copy.  A nested evaluation copies into
// storage of its own, since the shared copy is being read.
int evaluateStripped(Engine& e, const char* text, std::size_t n, double* value) {
  std::string local;
  std::string& copy = e.machine.depth > 0 ? local : e.machine.text;
  copy.assign(text, n);
  for (const char* p = text + n; *p && *p != ';' && copy.size() < kWindowLength; ++p)
    if (kept(*p)) copy.push_back(*p);
  int status = evaluateWindow(e, copy, value);
  if (e.error.diag.where) mapPlace(e, copy.data(), copy.size(), text);
  return status;
}

}  // namespace

int computeExpression(Engine& e, std::string_view text, double* value) {
  return evaluateWindow(e, window(text), value);
}

bool isBlankText(const char* text) {
  if (!text) return true;
  while (*text && static_cast<unsigned char>(*text) <= 0x20) ++text;
  return *text == '\0';
}

// One pass finds the window: it ends at the zero byte, at the first ";" or
// after 4095 kept bytes.  Text without blanks before that is read in place.
int calculateText(Engine& e, const char* text, double* value) {
  e.error.diag.clear();
  std::size_t n = plainRun(text);
  bool blank = n < kWindowLength && text[n] && text[n] != ';';
  double result = 0.0;
  int status = blank ? evaluateStripped(e, text, n, &result)
                     : evaluateWindow(e, std::string_view(text, n), &result);
  if (e.error.diag.where) mapPlace(e, text, n, std::string_view(text, n));  // read in place
  *value = status == 0 ? result : 0.0;
  return status;
}

}  // namespace rfsym::expression
