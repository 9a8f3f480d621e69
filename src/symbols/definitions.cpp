// Definitions: name=expression texts parsed, evaluated and stored; the
// recalculation that keeps a set consistent; the basic-symbol test.
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "expression/expression.h"
#include "expression/program.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "language/limits.h"
#include "language/characters.h"
#include "language/names.h"
#include "symbols/list_internal.h"
#include "symbols/symbols.h"

namespace rfsym::symbols {

namespace codes = rfsym::engine;

namespace {

int fail(Engine& e, int code) {
  e.error.set(code);
  return 1;
}

std::string_view orEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// A definition text with its blanks removed, split into name and expression.
struct Parsed {
  std::string text;
  std::size_t nameLength = 0;
  std::size_t expressionStart = 0;

  std::string_view name() const { return std::string_view(text).substr(0, nameLength); }
  std::string_view expression() const {
    return std::string_view(text).substr(expressionStart, kMaxExpressionLength);
  }
};

// Blanks before the first ";" go; from the ";" on the comment stays as it is.
void removeBlanks(std::string_view text, std::string& out) {
  out.reserve(text.size());
  std::size_t i = 0;
  for (; i < text.size() && text[i] != ';'; ++i)
    if (!isBlank(text[i])) out.push_back(text[i]);
  out.append(text.data() + i, text.size() - i);
}

std::size_t skipBlanks(const std::string& t, std::size_t i) {
  while (i < t.size() && isBlank(t[i])) ++i;
  return i;
}

// name [blanks] ("=" [blanks] expression | end).  Anything else after the
// name, its 512th character included, is a name error (24).
int splitDefinition(Parsed& d) {
  const std::string& t = d.text;
  std::size_t n = leadingNameLength(t);
  d.nameLength = n;
  std::size_t i = skipBlanks(t, n);
  if (i == t.size()) {
    d.expressionStart = i;
    return 0;
  }
  if (t[i] != '=') return codes::kNameError;
  d.expressionStart = skipBlanks(t, i + 1);
  return 0;
}

// The rules judged once the name is split off: 1, 2, 3, or 0 when all hold.
int checkDefinition(const Parsed& d) {
  if (d.nameLength == 0) return codes::kEmptyName;
  if (!beginsName(d.text[0])) return codes::kNameNotLetter;
  if (d.expressionStart == d.text.size()) return codes::kEmptyExpression;
  return 0;
}

// A division by zero while a symbol file is read stores the value 0.  Read
// with the keeping option, a division by zero or an argument out of range
// stores NaN and the line counts as kept without a value.
bool evaluate(Engine& e, std::string_view expression, Origin origin, double& value,
              bool& withoutValue) {
  if (expression::computeExpression(e, expression, &value) == 0) return true;
  const int code = e.error.last;
  if (origin == Origin::kKeptFileLine &&
      (code == codes::kDivisionByZero || code == codes::kOutOfRange)) {
    value = std::numeric_limits<double>::quiet_NaN();
    withoutValue = true;
    return true;
  }
  if (origin != Origin::kFileLine || code != codes::kDivisionByZero) return false;
  value = 0.0;
  return true;
}

// The record that takes the definition: the current symbol in place, or a
// new record linked by the insert mode.
Symbol* receiver(Engine& e, int mode, Origin origin) {
  if (mode == kInPlace) return e.list().current;
  std::unique_ptr<Symbol> s(newSymbolRecord());
  // While a file is read, a symbol that cannot be made ends the read: its
  // line would be dropped without a word, and every line that uses it too.
  if (!s && origin != Origin::kHost) throw std::bad_alloc();
  if (!s || !linkByMode(e, s.get(), mode)) return nullptr;
  return s.release();
}

// Gives s the definition; the parsed text becomes its expression.
void store(Engine& e, Symbol* s, Parsed& d, double value) {
  renameSymbol(e, s, d.name());
  std::string& t = d.text;
  t.erase(0, d.expressionStart);
  if (t.size() > kMaxExpressionLength) t.resize(kMaxExpressionLength);
  // A short expression goes into the symbol's own storage, a long one takes
  // the parsed text's buffer unless that is far too large (a long cut line).
  if (t.size() <= s->expression.capacity() || t.capacity() > 2 * t.size() + 32)
    s->expression.assign(t);
  else
    s->expression = std::move(t);
  s->program = expression::Program();
  s->hasExpression = true;
  s->value = value;
}

// Where a refused definition fails: the name's rules at the name, except a
// name error at the character that breaks it and a missing expression at
// the end.
std::size_t refusalPlace(const Parsed& d, int code) {
  if (code == codes::kNameError) return skipBlanks(d.text, d.nameLength);
  if (code == codes::kEmptyExpression) return d.text.size();
  return 0;
}

// The failure or warning of a definition belongs to the symbol it names,
// and its place to the caller's text.
int noteDefinition(Engine& e, const Parsed& d, std::string_view text, int status) {
  engine::Diagnostics& diag = e.error.diag;
  diag.clean = false;
  diag.symbol.assign(d.name());
  engine::mapPlace(e, d.text.data(), d.text.size(), text);
  return status;
}

int refuse(Engine& e, const Parsed& d, std::string_view text, int code) {
  fail(e, code);
  engine::notePlace(e, d.text.data() + refusalPlace(d, code));
  return noteDefinition(e, d, text, 1);
}

// A definition whose expression was evaluated refused with 13: the
// diagnostics are those of the refusal alone.
int refuseTaken(Engine& e, const Parsed& d, std::string_view text) {
  e.error.diag.clear();
  return refuse(e, d, text, codes::kRedefined);
}

// defineSymbol, also handing back the symbol it stored.  A name in hidden
// is taken as well; withoutValue, when given, learns whether the value
// stored is NaN for a failed evaluation.
int define(Engine& e, std::string_view text, int mode, Origin origin, Symbol** made,
           const NameIndex* hidden = nullptr, bool* withoutValue = nullptr) {
  e.error.diag.clear();
  Parsed d;
  removeBlanks(text, d.text);
  if (d.text.empty()) return fail(e, codes::kEmptyDefinition);
  if (int code = splitDefinition(d)) return refuse(e, d, text, code);
  e.error.set(codes::kOk);
  if (int code = checkDefinition(d)) return refuse(e, d, text, code);
  double value = 0.0;
  bool failedEvaluation = false;
  if (!evaluate(e, d.expression(), origin, value, failedEvaluation))
    return noteDefinition(e, d, text, 1);
  // The expression's code comes first, so the name is tested after it; a
  // refusal then leaves nothing of what the evaluation noted (a table file,
  // an unknown function, a place inside the expression).
  if (findSymbol(e, d.name()) || (hidden && hidden->size() != 0 && hidden->find(d.name())))
    return refuseTaken(e, d, text);
  Symbol* s = receiver(e, mode, origin);
  if (!s) return refuseTaken(e, d, text);
  if (e.error.last != codes::kOk) noteDefinition(e, d, text, 0);  // a warning, or the failure kept
  store(e, s, d, value);
  if (made) *made = s;
  if (withoutValue) *withoutValue = failedEvaluation;
  return 0;
}

// One recalculation pass, known to the lookup while it runs: it takes a new
// number, so that the stamps of a finished pass match no later one, and the
// engine forgets it on every way out.
class PassScope {
 public:
  PassScope(Engine& e, Recalculation& run) : e_(e), outer_(e.recalculation) {
    run.pass = ++e.passCount;
    e.recalculation = &run;
  }
  ~PassScope() { e_.recalculation = outer_; }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  Engine& e_;
  const Recalculation* outer_;
};

// The name, expression and program of a symbol being redefined, set aside.
struct Aside {
  std::string name;
  std::string expression;
  expression::Program program;
};

// The symbol loses its name and expression so that the new definition
// meets neither: no duplicate, and the old name is not found.
Aside setAside(Engine& e, Symbol* s) {
  Aside a{s->name, std::move(s->expression), std::move(s->program)};
  renameSymbol(e, s, {});
  s->expression.clear();
  s->program = expression::Program();
  s->hasExpression = false;
  return a;
}

void restoreText(Engine& e, Symbol* s, Aside& a) {
  renameSymbol(e, s, a.name);
  s->expression = std::move(a.expression);
  s->program = std::move(a.program);  // binds its names again at its next run
  s->hasExpression = true;
}

}  // namespace

int defineSymbol(Engine& e, std::string_view text, int mode, Origin origin) {
  return define(e, text, mode, origin, nullptr);
}

int defineFileLine(Engine& e, std::string_view text, Origin origin, const NameIndex* hidden,
                   Symbol** made, bool* withoutValue) {
  if (withoutValue) *withoutValue = false;
  return define(e, text, kAppend, origin, made, hidden, withoutValue);
}

int defineSymbol(Engine& e, const char* text, int mode) {
  return define(e, orEmpty(text), mode, Origin::kHost, nullptr);
}

namespace {

// The symbol's program, made at its first evaluation; false when there was
// no memory for it.  Out of line: a recalculation meets it once a symbol.
[[gnu::noinline]] bool compileSymbol(Engine& e, Symbol& s) {
  try {
    s.program = expression::compileProgram(expression::windowOf(s.expression), &e.functions);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

int evaluateSymbol(Engine& e, Symbol& s) {
  if (s.program.empty() && !compileSymbol(e, s))  // read as before, without a program
    return expression::computeExpression(e, s.expression, &s.value);
  return expression::runProgram(e, s.program, s.expression, &s.value);
}

namespace {

// Whether s, just evaluated without failure, is live: its program asks the
// host, or one of its names means itself or a live symbol.  A text left to
// the interpreter has no names bound: no verdict.
bool isLive(const SymbolList& l, const Symbol& s) {
  const expression::Program& p = s.program;
  if (p.empty() || p.asksHost() || !p.code()) return true;
  if (p.nameCount() == 0) return false;
  if (p.epoch() != l.epoch) return true;  // not bound to the list as it is: no verdict
  expression::Slot* const* bound = p.bound();
  for (std::size_t i = 0; i < p.nameCount(); ++i)
    if (symbolOf(bound[i]) == &s || symbolOf(bound[i])->live) return true;
  return false;
}

// Files s as live or not.  Without memory for the live list the pass goes
// on as before and only leaves the list unsettled: settle turns false.
void classify(SymbolList& l, Symbol& s, bool& settle) {
  s.live = isLive(l, s);
  if (!s.live || !settle) return;
  try {
    l.live.push_back(&s);
  } catch (const std::bad_alloc&) {
    settle = false;
  }
}

// How far ahead a pass asks for symbols, and for their programs (whose
// addresses are in the symbols).
constexpr std::size_t kAheadSymbols = 16, kAheadPrograms = 8;

// Every symbol in list order.  One that succeeds throughout settles the
// list, unless the names changed while it ran.
int fullPass(Engine& e) {
  SymbolList& l = e.list();
  bool settle = e.passMode == PassMode::kIncremental;
  const std::uint64_t epoch = l.epoch;
  l.settled = false;
  l.pending = nullptr;
  l.live.clear();
  Recalculation run;
  PassScope scope(e, run);
  // A large set is far from the cache: symbols and programs further on are
  // asked for while this one runs, by position when the positions are at
  // hand, else the next one.
  const std::size_t count = l.positionsFresh ? l.positions.size() : 0;
  std::size_t i = 0;
  for (Symbol* s = l.first; s; s = s->next, ++i) {
    if (i + kAheadSymbols < count) {
      __builtin_prefetch(l.positions[i + kAheadSymbols]);
      __builtin_prefetch(l.positions[i + kAheadPrograms]->program.address());
    } else if (const Symbol* n = s->next) {
      __builtin_prefetch(n->next);
      __builtin_prefetch(n->program.address());
    }
    s->pass = run.pass;  // visible from here on, to itself and to later symbols
    run.boundary = slotOf(s);
    if (e.passMode == PassMode::kInterpreted) {
      if (expression::computeExpression(e, s->expression, &s->value) != 0) return 1;
      continue;
    }
    if (evaluateSymbol(e, *s) != 0) return 1;
    classify(l, *s, settle);
  }
  l.settled = settle && l.epoch == epoch;
  return 0;
}

// The live symbols, then the pending one, which is the last of the list.
// A failure leaves the list settled: what is not live kept its value.
int livePass(Engine& e) {
  SymbolList& l = e.list();
  refreshPositions(l);
  const std::uint64_t epoch = l.epoch;
  Recalculation run;
  run.byPosition = true;
  PassScope scope(e, run);
  int failed = 0;
  const std::size_t count = l.live.size();
  for (std::size_t i = 0; i < count; ++i) {
    Symbol* s = l.live[i];
    if (i + 2 < count) __builtin_prefetch(l.live[i + 2]);
    if (i + 1 < count) __builtin_prefetch(l.live[i + 1]->program.address());
    run.boundary = slotOf(s);
    if ((failed = evaluateSymbol(e, *s)) != 0) break;
  }
  if (!failed && l.pending) {
    Symbol* s = l.pending;
    run.boundary = slotOf(s);
    failed = evaluateSymbol(e, *s);
    if (!failed) {
      bool settle = true;
      classify(l, *s, settle);
      l.pending = nullptr;
      if (!settle) l.settled = false;
    }
  }
  if (l.epoch != epoch) l.settled = false;
  return failed;
}

}  // namespace

int evaluateInOrder(Engine& e, const std::vector<Symbol*>& which, int* evaluated) {
  e.error.diag.clear();
  SymbolList& l = e.list();
  refreshPositions(l);
  Recalculation run;
  run.byPosition = true;
  PassScope scope(e, run);
  int failed = 0;
  int done = 0;
  for (Symbol* s : which) {
    run.boundary = slotOf(s);
    ++done;
    if ((failed = evaluateSymbol(e, *s)) != 0) break;
  }
  if (evaluated) *evaluated = done;
  return failed;
}

int recalculateAll(Engine& e) {
  e.error.diag.clear();
  SymbolList& l = e.list();
  if (l.settled && e.passMode == PassMode::kIncremental) return livePass(e);
  return fullPass(e);
}

int evaluatePinned(Engine& e, Symbol* start, const Symbol* pinned, const Symbol* through) {
  e.error.diag.clear();
  e.error.set(codes::kOk);
  SymbolList& l = e.list();
  refreshPositions(l);
  Recalculation run;
  run.byPosition = true;
  PassScope scope(e, run);
  for (Symbol* s = start; s; s = s->next) {
    if (s != pinned) {
      run.boundary = slotOf(s);
      if (evaluateSymbol(e, *s) != 0) return 1;
    }
    if (s == through) break;
  }
  return 0;
}

// An insertion that leaves the set unable to recalculate is taken back.
int insertDefinition(Engine& e, std::string_view text, int mode) {
  SymbolList& l = e.list();
  Symbol* remembered = l.current;
  Symbol* s = nullptr;
  const bool settled = l.settled && l.pending == nullptr;
  if (define(e, text, mode, Origin::kHost, &s)) return 1;
  if (settled && s == l.last) {  // no earlier symbol can see it: only it is new
    l.settled = true;
    l.pending = s;
  }
  engine::Diagnostics defined = std::move(e.error.diag);  // a warning of the text itself
  if (recalculateAll(e) == 0) {
    e.error.diag = std::move(defined);
    return 0;
  }
  l.current = s;
  removeCurrentSymbol(e);  // keeps it when the set fails without it as well
  e.error.set(codes::kInsertUndone);
  l.current = remembered;
  return 1;
}

int insertDefinition(Engine& e, const char* text, int mode) {
  return insertDefinition(e, orEmpty(text), mode);
}

// A failed redefinition gives the symbol back its name, expression and
// program and evaluates that again; the later symbols keep what the failed pass left.
int redefineCurrentSymbol(Engine& e, std::string_view text) {
  SymbolList& l = e.list();
  Symbol* s = l.current;
  if (!s) return 0;
  const std::uint64_t epoch = l.epoch;
  const Symbol* meant = s->name.empty() ? nullptr : l.names.find(s->name);
  Aside old = setAside(e, s);
  int r = 0;
  try {
    r = define(e, text, kInPlace, Origin::kHost, nullptr);
    // A new expression under the same name, which means the symbol it
    // meant: every name means what it meant, so that bound programs stay
    // bound.  (Taking one symbol out of the index and putting it back
    // leaves the order of every other name's entries as it was.)
    if (r == 0 && meant && s->name == old.name && l.names.find(s->name) == meant) l.epoch = epoch;
    engine::Diagnostics defined = std::move(e.error.diag);
    if (r == 0 && recalculateAll(e) == 0) {
      e.error.diag = std::move(defined);
      return 0;
    }
    if (r != 0) e.error.diag = std::move(defined);
  } catch (...) {
    restoreText(e, s, old);
    throw;
  }
  restoreText(e, s, old);
  engine::Diagnostics failed = std::move(e.error.diag);  // the old text's value is no news
  evaluateSymbol(e, *s);  // from the old text's program, kept aside
  e.error.diag = std::move(failed);
  if (r == 0 && e.error.last == codes::kUndefined) e.error.set(codes::kNotRenamed);
  return 1;
}

int redefineCurrentSymbol(Engine& e, const char* text) {
  return redefineCurrentSymbol(e, orEmpty(text));
}

// ---- The basic-symbol test ------------------------------------------------

namespace {

// Is the first occurrence of name in text free of letters and digits on
// both sides?  An underscore beside it does not hide it.
bool firstOccurrenceIsWhole(std::string_view text, std::string_view name) {
  std::size_t at = text.find(name);
  if (at == std::string_view::npos) return false;
  std::size_t end = at + name.size();
  bool freeBefore = at == 0 || !isLetterOrDigit(text[at - 1]);
  bool freeAfter = end == text.size() || !isLetterOrDigit(text[end]);
  return freeBefore && freeAfter;
}

// The plain rule: every named symbol before s, from the nearest backwards.
bool basicByWalk(const Symbol* s) {
  for (const Symbol* p = s->prev; p; p = p->prev)
    if (!p->name.empty() && firstOccurrenceIsWhole(s->expression, p->name)) return false;
  return true;
}

enum class Verdict { kBasic, kNotBasic, kUndecided };

// Is the candidate the first, whole occurrence of a symbol before s?
bool usedBefore(SymbolList& l, const Symbol* s, std::string_view text, std::size_t at,
                std::size_t length) {
  std::string_view name = text.substr(at, length);
  const Symbol* p = l.names.find(name);
  return p && p->position < s->position && text.find(name) == at;
}

// The same rule from the other side: a whole occurrence is a run of name
// characters that starts with a letter, with no letter or digit before it
// and none after it, so only those runs need a lookup.  Gives up after
// budget lookups, where walking the symbols costs less.
Verdict basicByCandidates(SymbolList& l, const Symbol* s, std::size_t budget) {
  std::string_view t = s->expression;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!isLetter(t[i]) || (i > 0 && isLetterOrDigit(t[i - 1]))) continue;
    for (std::size_t j = i + 1; j - i <= kMaxNameLength; ++j) {
      if (j == n || !isLetterOrDigit(t[j])) {
        if (budget-- == 0) return Verdict::kUndecided;
        if (usedBefore(l, s, t, i, j - i)) return Verdict::kNotBasic;
      }
      if (j == n || !isNameCharacter(t[j])) break;
    }
  }
  return Verdict::kBasic;
}

}  // namespace

bool isBasic(Engine& e, const Symbol* s) {
  if (!s) return true;
  SymbolList& l = e.list();
  refreshPositions(l);
  auto before = static_cast<std::size_t>(s->position);
  if (before >= l.positions.size() || l.positions[before] != s) return basicByWalk(s);
  Verdict v = basicByCandidates(l, s, before < 16 ? 16 : before);
  if (v == Verdict::kUndecided) return basicByWalk(s);
  return v == Verdict::kBasic;
}

}  // namespace rfsym::symbols
