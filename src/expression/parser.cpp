// The one-pass parser: a character-driven state machine that appends one
// node per operand and two per call or parenthesis, and folds each group the
// moment its ")" arrives.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "expression/evaluator.h"
#include "expression/expression.h"
#include "expression/host_functions.h"
#include "expression/names.h"
#include "language/number.h"
#include "expression/program.h"
#include "expression/program_builder.h"
#include "expression/running.h"
#include "language/scanner.h"
#include "expression/text_cache.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"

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

// The grammar, shared by the two readers of a text: the interpreter, which
// builds and folds the operation list as it reads, and the compiler, which
// writes down the same operations as a program.  Actions supplies what each
// does: the interpreter's actions evaluate, the compiler's record.
template <class Actions>
class Parser {
 public:
  using Operand = typename Actions::Operand;
  Parser(Actions& a, std::string_view text) : a_(a), text_(text) {}
  int run(double* value);

 private:
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : kEnd; }
  // Every refusal of the parser stands at the character being read (or
  // ahead characters after it).
  int fail(int code, std::size_t ahead = 0) { return a_.fail(code, pos_ + ahead); }
  void openCall(std::size_t nameOffset, std::size_t nameLength);
  int infix(char c, ByteRule notAfter);
  int comma();
  int open();
  int close();
  int operand();
  int place(const Operand& operand, std::size_t after);
  int finish(double* value);

  Actions& a_;
  std::string_view text_;
  std::size_t pos_ = 0;
  char prev_ = '!';  // the previous mark: what came before the current character
};

// A call node (a leading call after "(" adds to the empty level) and its
// group node, which opens the new innermost level.
template <class Actions>
void Parser<Actions>::openCall(std::size_t nameOffset, std::size_t nameLength) {
  a_.openCall(prev_ == '(' ? '+' : prev_, nameOffset, nameLength);
}

// An operator: "*", "/", "^" stand only between two terms; "+", "-" are
// infix or a sign at the start and after "(".  notAfter names the previous
// marks that refuse it.
template <class Actions>
int Parser<Actions>::infix(char c, ByteRule notAfter) {
  if (hasRule(prev_, notAfter) || hasRule(at(pos_ + 1), kBadAfterOperator))
    return fail(kMisplacedOperator, hasRule(prev_, notAfter) ? 0 : 1);  // it, or what follows
  prev_ = c;
  ++pos_;
  return 0;
}

// "," starts the next argument; a sign after it applies to a 0 placed first.
template <class Actions>
int Parser<Actions>::comma() {
  if (hasRule(at(pos_ + 1), kBadAfterComma)) return fail(kMisplacedOperator, 1);
  prev_ = ',';
  ++pos_;
  char c = at(pos_);
  if (c == '+' || c == '-') {
    a_.append(',', a_.number(0.0));
    prev_ = c;
    ++pos_;
  }
  return 0;
}

// "(" opens a plain group; never right after a term.
template <class Actions>
int Parser<Actions>::open() {
  if (prev_ == '.') return fail(kMisplacedParen);
  openCall(pos_, 0);
  prev_ = '(';
  ++pos_;
  return 0;
}

// ")" folds the innermost group; empty parentheses only for the constants.
template <class Actions>
int Parser<Actions>::close() {
  if (prev_ == '(') {
    if (!a_.allowsEmpty(a_.innermostName())) return fail(kEmptyParens);
    prev_ = '.';
  } else if (expectsOperand(prev_)) {
    return fail(kMisplacedOperator);
  }
  if (a_.reduce(pos_)) return 1;
  ++pos_;
  return 0;
}

// A token: a call when "(" follows it (never a number), else an operand.
// The operand is resolved before a misplaced term is reported.  A short
// number is converted as it is read.
template <class Actions>
int Parser<Actions>::operand() {
  const char* first = text_.data() + pos_;
  double number = 0.0;
  const char* end = nullptr;
  if ((isDigit(*first) || *first == '.') &&
      readShortNumber(first, text_.data() + text_.size(), number, end)) {
    auto after = static_cast<std::size_t>(end - text_.data());
    if (at(after) == '(') return fail(kMisplacedParen, after - pos_);  // a number is never a call
    return place(a_.number(number), after);
  }
  Token token;
  std::size_t after = scanToken(text_, pos_, token);
  if (at(after) == '(') {
    if (token.number || prev_ == '.') return fail(kMisplacedParen, after - pos_);  // at the "("
    openCall(pos_, after - pos_);
    prev_ = '(';
    pos_ = after + 1;
    return 0;
  }
  if (token.number) {  // only the valid leading part counts
    double value = 0.0;
    parseLeadingNumber(token.text.data(), token.text.data() + token.text.size(), false, value);
    return place(a_.number(value), after);
  }
  Operand value{};
  if (a_.resolve(token, value)) return 1;
  return place(value, after);
}

// A resolved operand goes onto the list, unless a term stands just before.
template <class Actions>
int Parser<Actions>::place(const Operand& operand, std::size_t after) {
  if (prev_ == '.') return a_.failAfter(operand, kOperandAfterOperand, pos_);
  a_.append(prev_ == '(' ? '!' : prev_, operand);
  prev_ = '.';
  pos_ = after;
  return 0;
}

// The end of the text: the outermost level is folded; a group still open
// is reported once the passes reach it.
template <class Actions>
int Parser<Actions>::finish(double* value) {
  if (expectsOperand(prev_)) return fail(kMisplacedOperator);
  return a_.finish(value);
}

// expression -> {character}: each character acts by the rule of its kind;
// a name or a number is read as one token.
template <class Actions>
int Parser<Actions>::run(double* value) {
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

}  // namespace

int placeFoldFailure(Engine& e, std::string_view text, std::size_t from, std::size_t to) {
  Diagnostics& d = e.error.diag;
  char mark = d.failedMark;
  if (!mark) return 1;
  d.failedMark = 0;
  int depth = 0, seen = 0;
  for (std::size_t i = from; i < to; ++i) {
    char c = text[i];
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth == 0 && c == mark && ++seen == d.failedCount) {
      notePlace(e, text.data() + i);
      return 1;
    }
  }
  notePlace(e, text.data() + to);
  return 1;
}

int placeLevelFailure(Engine& e, std::string_view text, std::size_t openNameEnd) {
  if (e.error.last != kUnclosedParen) return placeFoldFailure(e, text, 0, text.size());
  notePlace(e, text.data() + openNameEnd);
  return 1;
}

namespace {

// The interpreter: every operation is done on the operation list at once,
// and the first failure stops the reading.
class Interpreter {
 public:
  using Operand = double;
  Interpreter(Engine& e, Machine& m, std::string_view text) : e_(e), m_(m), text_(text) {}

  // A refusal stands at the byte at of the text.
  int fail(int code, std::size_t at) {
    e_.error.set(code);
    notePlace(e_, text_.data() + at);
    return 1;
  }
  int failAfter(double, int code, std::size_t at) { return fail(code, at); }
  double number(double value) const { return value; }
  void append(char mark, double value) { m_.append(mark, value); }
  void openCall(char mark, std::size_t nameOffset, std::size_t nameLength) {
    m_.append(mark, 0.0);
    m_.openLevel(nameOffset, nameLength);
    m_.append('(', 0.0);
  }
  std::string_view innermostName() const {
    const Level& level = m_.levels[m_.levelCount - 1];
    return text_.substr(level.nameOffset, level.nameLength);
  }
  bool allowsEmpty(std::string_view name) const { return allowsEmptyCall(name, &e_.functions); }
  // The ")" at closeAt.
  int reduce(std::size_t closeAt) {
    if (!reduceGroup(e_, m_, text_)) return 0;
    if (e_.error.last == kUnopenedParen) {
      notePlace(e_, text_.data() + closeAt);
      return 1;
    }
    std::size_t from = 0;
    if (e_.error.diag.failedMark) {  // the group that failed is still open
      const Level& level = m_.levels[m_.levelCount - 1];
      from = level.nameOffset + level.nameLength + 1;
    }
    return placeFoldFailure(e_, text_, from, closeAt);
  }
  // operand -> symbol name; a name no visible symbol bears is code 7.
  int resolve(const Token& token, double& value) {
    const Slot* s = e_.visibleSlot(token.text, token.hash);
    if (!s) {
      e_.error.recordName(token.text);
      return fail(kUndefined, static_cast<std::size_t>(token.text.data() - text_.data()));
    }
    value = Engine::slotValue(s);
    return 0;
  }
  int finish(double* value) {
    double result = 0.0;
    if (evaluateLevel(e_, m_, 0, &result)) {
      std::size_t openNameEnd = 0;  // where the outermost group left open begins
      if (m_.levelCount > 0) openNameEnd = m_.levels[0].nameOffset + m_.levels[0].nameLength;
      return placeLevelFailure(e_, text_, openNameEnd);
    }
    *value = result;
    return 0;
  }

 private:
  Engine& e_;
  Machine& m_;
  std::string_view text_;
};

// The compiler: the operations are written down instead of done.  What
// only running can tell (a name's symbol, a fold's failure, a built-in's
// warning) is left to the program; a failure of the grammar ends it.
class Compiler {
 public:
  struct Operand {
    OpKind kind;
    std::uint16_t index;
  };
  Compiler(std::string_view text, const HostFunctions* functions)
      : text_(text), functions_(functions) {}

  // The program fails with code, placed at the byte at.
  int fail(int code, std::size_t at) {
    emit(kFail, static_cast<char>(code), static_cast<std::uint16_t>(at));
    return 1;
  }
  // The name is looked up before the misplaced term is reported.
  int failAfter(const Operand& operand, int code, std::size_t at) {
    if (operand.kind == kPushName) append('!', operand);
    return fail(code, at);
  }
  Operand number(double value) {
    numbers_.push_back(value);
    return {kPushNumber, static_cast<std::uint16_t>(numbers_.size() - 1)};
  }
  void append(char mark, const Operand& operand) {
    emit(operand.kind, mark, operand.index);
  }
  // The level's name is found again from where it starts.
  void openCall(char mark, std::size_t nameOffset, std::size_t nameLength) {
    emit(kOpen, mark, static_cast<std::uint16_t>(nameOffset));
    levels_.push_back(text_.substr(nameOffset, nameLength));
  }
  std::string_view innermostName() const { return levels_.back(); }
  bool allowsEmpty(std::string_view name) const { return allowsEmptyCall(name, functions_); }
  // A ")" with nothing open fails before anything is folded.
  int reduce(std::size_t closeAt) {
    if (levels_.empty()) return fail(kUnopenedParen, closeAt);
    std::string_view name = levels_.back();
    levels_.pop_back();
    if (name.size() > kMaxNameLength) name = name.substr(0, kMaxNameLength);
    emit(kClose, 0, name.empty() ? kPlainGroup : callCode(name, functions_));
    return 0;
  }
  int resolve(const Token& token, Operand& operand) {
    auto offset = static_cast<std::size_t>(token.text.data() - text_.data());
    operand = {kPushName, static_cast<std::uint16_t>(offset)};
    return 0;
  }
  int finish(double*) { return 0; }

  Program build() const {
    return ProgramBuilder::build(text_, numbers_, ops_, functions_);
  }

 private:
  void emit(OpKind kind, char mark, std::uint16_t arg) { ops_.push_back(Op{kind, mark, arg}); }

  std::string_view text_;
  const HostFunctions* functions_;
  std::vector<double> numbers_;
  std::vector<Op> ops_;
  std::vector<std::string_view> levels_;
};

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

// Evaluates a text that is already cut to its window.
int evaluateWindow(Engine& e, std::string_view read, double* value) {
  *value = 0.0;
  Running running(e);
  Machine& m = running.machine();
  m.prepare(read.size());
  Interpreter actions(e, m, read);
  int status = Parser<Interpreter>(actions, read).run(value);
  m.nodeCount = m.levelCount = 0;  // on failure the rest of the list is released
  return status;
}

// Whether host texts go through the cache now.  An evaluation started by a
// host callback in the middle of another leaves it alone, since the outer
// one may be running one of its programs.
bool keepingTexts(const Engine& e) { return e.keepHostTexts && e.machine.depth == 0; }

// Runs a kept program for the text read (the entry's text, byte for byte).
int runKept(Engine& e, TextCache::Entry& entry, std::string_view read, double* value) {
  int status = runProgram(e, entry.program, entry.text, value);
  // A place noted in the kept copy of the text stands in the text read.
  const char*& where = e.error.diag.where;
  auto at = reinterpret_cast<std::uintptr_t>(where);
  auto copy = reinterpret_cast<std::uintptr_t>(entry.text.data());
  if (where && at >= copy && at - copy <= entry.text.size()) where = read.data() + (at - copy);
  return status;
}

// A host's text, cut to its window, looked up and not found in the cache
// (hash is its textHash): read, and kept the second time it comes.
// Without memory for a program the text is read as before.
int evaluateHostText(Engine& e, std::string_view read, std::uint64_t hash, double* value) {
  TextCache& cache = e.texts;
  if (!cache.seenBefore(hash)) {
    cache.missed(hash);
    return evaluateWindow(e, read, value);
  }
  cache.met();
  TextCache::Entry* entry = nullptr;
  try {
    entry = cache.insert(read, hash, compileProgram(read, &e.functions));
  } catch (const std::bad_alloc&) {
    entry = nullptr;
  }
  if (!entry) return evaluateWindow(e, read, value);
  return runKept(e, *entry, read, value);
}

// A host's text, cut to its window: looked up when look says so.
int evaluateHostText(Engine& e, std::string_view read, bool look, double* value) {
  if (!look) return evaluateWindow(e, read, value);
  std::uint64_t hash = textHash(read);
  if (TextCache::Entry* entry = e.texts.find(read, hash)) {
    e.texts.met();
    return runKept(e, *entry, read, value);
  }
  return evaluateHostText(e, read, hash, value);
}

// A text whose plain run stops at a blank after n bytes: what is kept of
// it is copied and read from the copy.  A nested evaluation copies into
// storage of its own, since the shared copy is being read.
int evaluateStripped(Engine& e, const char* text, std::size_t n, bool look, double* value) {
  std::string local;
  std::string& copy = e.machine.depth > 0 ? local : e.machine.text;
  copy.assign(text, n);
  for (const char* p = text + n; *p && *p != ';' && copy.size() < kWindowLength; ++p)
    if (kept(*p)) copy.push_back(*p);
  int status = evaluateHostText(e, copy, look, value);
  if (e.error.diag.where) mapPlace(e, copy.data(), copy.size(), text);
  return status;
}

}  // namespace

Program compileProgram(std::string_view text, const HostFunctions* functions) {
  Compiler actions(text, functions);
  double unused = 0.0;
  Parser<Compiler>(actions, text).run(&unused);
  return actions.build();
}

std::string_view windowOf(std::string_view text) { return window(text); }

int computeExpression(Engine& e, std::string_view text, double* value) {
  return evaluateWindow(e, window(text), value);
}

bool isBlankText(const char* text) {
  if (!text) return true;
  while (*text && static_cast<unsigned char>(*text) <= 0x20) ++text;
  return *text == '\0';
}

// The window ends at the zero byte, at the first ";" or after
// kWindowLength kept bytes.  A text kept in the cache is found as it stands: its bytes are the
// kept text's, so it holds no blank and no ";" and is its own window.  Any
// other text without blanks before the window's end is read in place.
// While the cache's pace passes a call over, nothing is looked up.
int calculateText(Engine& e, const char* text, double* value) {
  e.error.diag.clear();
  const std::size_t n = strnlen(text, kWindowLength);
  const std::string_view whole(text, n);
  std::uint64_t hash = 0;
  TextCache::Entry* entry = nullptr;
  const bool look = keepingTexts(e) && e.texts.looksUp();
  if (look) {
    hash = textHash(whole);
    entry = e.texts.find(whole, hash);
  }
  double result = 0.0;
  int status = 0;
  std::size_t read = n;
  if (entry) {
    e.texts.met();
    status = runKept(e, *entry, whole, &result);
  } else if (allPlain(text, n)) {
    status = look ? evaluateHostText(e, whole, hash, &result)  // not found above
                  : evaluateWindow(e, whole, &result);
  } else {
    read = plainPrefix(text);
    bool blank = read < kWindowLength && text[read] && text[read] != ';';
    std::string_view plain(text, read);
    status = blank ? evaluateStripped(e, text, read, look, &result)
                   : evaluateHostText(e, plain, look, &result);
  }
  if (e.error.diag.where) mapPlace(e, text, read, std::string_view(text, read));  // read in place
  *value = status == 0 ? result : 0.0;
  return status;
}

}  // namespace rfsym::expression
