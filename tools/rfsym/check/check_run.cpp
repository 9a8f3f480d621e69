// check: what the text of a definition hides and what a run of the set
// finds, each placed in the line of the symbol it concerns.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "check/check.h"
#include "names/names.h"
#include "explain/explain.h"
#include "rfsym.h"
#include "session/session.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOperator(char c) { return std::string_view("+-*/^").find(c) != std::string_view::npos; }

// The tokens of a blank-free expression, enough to see how "^" and a sign
// group: operands (numbers, names, calls and groups, each one token with
// what it spans) and the bytes between them.
struct Token {
  std::size_t begin = 0, end = 0;  // [begin, end) in the expression
  char op = 0;                      // the operator, or 0 for an operand
};

// The end of the group or call argument list whose "(" is at open.
std::size_t closing(const std::string& e, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < e.size(); ++i) {
    if (e[i] == '(') ++depth;
    if (e[i] == ')' && --depth == 0) return i + 1;
  }
  return e.size();
}

// The tokens of one level of e from begin to end: each group or call is one
// operand, its inside read as a level of its own by the caller.
std::vector<Token> level(const std::string& e, std::size_t begin, std::size_t end) {
  std::vector<Token> tokens;
  for (std::size_t i = begin; i < end;) {
    char c = e[i];
    if (isOperator(c) || c == ',') {
      tokens.push_back({i, i + 1, c});
      ++i;
    } else if (c == '(') {
      std::size_t close = std::min(closing(e, i), end);
      tokens.push_back({i, close, 0});
      i = close;
    } else if (c == ')') {
      ++i;
    } else {
      std::size_t start = i;
      if (isDigit(c) || c == '.') {
        while (i < end && (isDigit(e[i]) || e[i] == '.')) ++i;
        if (i < end && (e[i] == 'e' || e[i] == 'E')) {
          ++i;
          if (i < end && (e[i] == '+' || e[i] == '-')) ++i;
          while (i < end && isDigit(e[i])) ++i;
        }
      } else {
        while (i < end && !isOperator(e[i]) && e[i] != ',' && e[i] != '(' && e[i] != ')') ++i;
        if (i < end && e[i] == '(') i = std::min(closing(e, i), end);  // a call
      }
      tokens.push_back({start, i, 0});
    }
  }
  return tokens;
}

class TextCheck {
 public:
  TextCheck(const std::string& path, const SymbolSet& set) : path_(path), set_(set) {}
  std::vector<Finding> run(const std::vector<CheckedLine>& lines);

 private:
  void add(const CheckedLine& l, std::size_t at, Severity s, std::string kind, std::string message) {
    const DefinitionText& d = l.definition;
    int column = at < d.columns.size() ? d.columns[at] : d.nameColumn;
    found_.push_back({path_, l.number, column, s, std::move(kind), std::move(message)});
  }
  void checkLevel(const CheckedLine& l, std::size_t begin, std::size_t end, bool call);
  void checkKept(const CheckedLine& l);

  const std::string& path_;
  const SymbolSet& set_;
  std::vector<Finding> found_;
};

// One level of the expression, and each group and call inside it.  In a
// group, or at the top, a comma ends what counts: "4,4" is 4.
void TextCheck::checkLevel(const CheckedLine& l, std::size_t begin, std::size_t end, bool call) {
  const std::string& e = l.definition.expression;
  std::vector<Token> t = level(e, begin, end);
  auto text = [&](std::size_t from, std::size_t to) { return e.substr(from, to - from); };
  for (std::size_t k = 0; k < t.size(); ++k) {
    const Token& token = t[k];
    bool operand = token.op == 0;
    if (operand && e[token.begin] == '(') {
      bool isCall = false;  // a group's "(" stands first in its token
      checkLevel(l, token.begin + 1, token.end > token.begin + 1 ? token.end - 1 : token.end, isCall);
    } else if (operand) {
      std::size_t open = e.find('(', token.begin);
      if (open != std::string::npos && open < token.end)
        checkLevel(l, open + 1, token.end > open + 1 ? token.end - 1 : token.end, true);
    }
    // A number, a comma and digits, where the comma cuts off what follows.
    if (!call && token.op == ',' && k > 0 && k + 1 < t.size() && t[k - 1].op == 0 &&
        t[k + 1].op == 0 && isDigit(e[t[k - 1].end - 1]) && isDigit(e[t[k + 1].begin])) {
      std::string written = text(t[k - 1].begin, t[k + 1].end);
      add(l, t[k - 1].begin, Severity::Warning, "decimal-comma",
          inQuotes(written) + " reads as " + text(t[k - 1].begin, t[k - 1].end) +
              ": a comma is no decimal point, and outside a call only what stands before it counts");
    }
    // a^b^c: the first "^" of a chain of them.
    if (token.op == '^' && k >= 1 && t[k - 1].op == 0 && (k < 2 || t[k - 2].op != '^') &&
        k + 2 < t.size() && t[k + 1].op == 0 && t[k + 2].op == '^' && k + 3 < t.size()) {
      std::string a = text(t[k - 1].begin, t[k - 1].end), b = text(t[k + 1].begin, t[k + 1].end),
                  c = text(t[k + 3].begin, t[k + 3].end);
      add(l, t[k - 1].begin, Severity::Info, "power-chain",
          inQuotes(a + "^" + b + "^" + c) + " is (" + a + "^" + b + ")^" + c +
              ": ^ groups left to right; write " + a + "^(" + b + "^" + c + ") for the other");
    }
    // A sign in front of a power: -a^b is -(a^b).
    bool signPlace = k == 0 || t[k - 1].op == ',';
    if (token.op == '-' && signPlace && k + 2 < t.size() && t[k + 1].op == 0 &&
        t[k + 2].op == '^' && k + 3 < t.size()) {
      std::string a = text(t[k + 1].begin, t[k + 1].end), b = text(t[k + 3].begin, t[k + 3].end);
      add(l, token.begin, Severity::Info, "sign-power",
          inQuotes("-" + a + "^" + b) + " is -(" + a + "^" + b +
              "): the sign applies after the power; write (-" + a + ")^" + b + " for the power of -" + a);
    }
  }
}

// A line the library keeps only part of: cut at the length it stores, or at
// a zero byte, which ends the text for it.
void TextCheck::checkKept(const CheckedLine& l) {
  const std::string& name = l.definition.name;
  if (!l.kept || name.empty() || !set_.has(name)) return;
  std::string stored = set_.expression(name);
  stored = stored.substr(0, stored.find(';'));
  const std::string& wanted = l.definition.expression;
  if (stored == wanted) return;
  std::size_t zero = l.text.find('\0');
  std::size_t cut = 0;
  while (cut < stored.size() && cut < wanted.size() && stored[cut] == wanted[cut]) ++cut;
  std::string reads = stored.size() > 40 ? stored.substr(0, 20) + "..." + stored.substr(stored.size() - 20) : stored;
  if (zero != std::string::npos) {
    found_.push_back({path_, l.number, static_cast<int>(zero) + 1, Severity::Error, "zero-byte",
                      "a zero byte ends the definition for the library: it reads as " +
                          inQuotes(name + "=" + reads)});
    return;
  }
  add(l, cut, Severity::Error, "cut",
      "the library keeps only " + std::to_string(stored.size()) + " of the " +
          std::to_string(wanted.size()) + " characters of the expression (at most " +
          std::to_string(RFSYM_MAX_EXPRESSION_LENGTH) + "): it reads as " + inQuotes(reads));
}

std::vector<Finding> TextCheck::run(const std::vector<CheckedLine>& lines) {
  for (const CheckedLine& l : lines) {
    if (l.definition.name.empty()) continue;
    checkLevel(l, 0, l.definition.expression.size(), false);
    checkKept(l);
  }
  return std::move(found_);
}

// ---- a run of the set ----------------------------------------------------------

// One finding of the run, told once with the first frequency it showed at.
struct Seen {
  Finding finding;
  std::string message;  // without the frequency
  std::optional<double> first;
  int more = 0;
};

class RunCheck {
 public:
  RunCheck(const std::string& path, const SymbolSet& set, const std::vector<CheckedLine>& lines);
  std::vector<Finding> run(const std::vector<std::optional<double>>& frequencies);

 private:
  // What the run asks of each symbol, worked out once for every frequency.
  struct Member {
    std::string name;
    std::string expression;          // without its comment
    std::vector<std::size_t> uses;   // the positions of the symbols it uses
    bool readsTable = false;
  };
  const CheckedLine* lineOf(const std::string& name) const {
    auto it = lineOf_.find(name);
    return it == lineOf_.end() ? nullptr : it->second;
  }
  void note(const std::string& symbol, int offset, Severity s, const std::string& kind, int code,
            const std::string& message, const std::optional<double>& f);
  void at(const std::optional<double>& f);

  const std::string& path_;
  const SymbolSet& set_;
  std::vector<Member> members_;
  std::map<std::string, const CheckedLine*> lineOf_;  // of each kept name, its first line
  std::map<std::string, Seen> seen_;  // by symbol, kind and code
  std::vector<std::string> order_;    // the keys in the order first seen
};

RunCheck::RunCheck(const std::string& path, const SymbolSet& set,
                   const std::vector<CheckedLine>& lines)
    : path_(path), set_(set) {
  for (const CheckedLine& l : lines)
    if (l.kept) lineOf_.emplace(l.definition.name, &l);
  std::map<std::string, std::size_t> position;
  for (const Symbol& s : set.symbols()) {
    Member m{s.name, s.expression.substr(0, s.expression.find(';')), {}, false};
    for (const std::string& used : symbolNamesIn(m.expression)) {
      auto p = position.find(used);
      if (p != position.end()) m.uses.push_back(p->second);
    }
    std::string upper = m.expression;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m.readsTable = upper.find("FREQTAB") != std::string::npos;
    position[m.name] = members_.size();
    members_.push_back(std::move(m));
  }
}

void RunCheck::note(const std::string& symbol, int offset, Severity s, const std::string& kind,
                    int code, const std::string& message, const std::optional<double>& f) {
  std::string key = symbol + '\n' + kind + '\n' + std::to_string(code);
  auto it = seen_.find(key);
  if (it != seen_.end()) {
    ++it->second.more;
    return;
  }
  const CheckedLine* l = lineOf(symbol);
  int line = l ? l->number : 1;
  int column = 1;
  if (l) {
    const DefinitionText& d = l->definition;
    column = offset >= 0 && static_cast<std::size_t>(offset) < d.columns.size()
                 ? d.columns[static_cast<std::size_t>(offset)]
                 : d.nameColumn;
  }
  seen_[key] = Seen{{path_, line, column, s, kind, {}}, message, f, 0};
  order_.push_back(key);
}

void RunCheck::at(const std::optional<double>& f) {
  applyFrequency(f);
  Outcome r = set_.recalculate();
  int stop = firstNotComputed(set_, r);
  if (!r.ok) {
    const Problem& p = r.problem;
    std::string stored = set_.has(p.symbol) ? set_.expression(p.symbol) : "";
    std::string message = inQuotes(p.symbol) + " does not recalculate: " + describe(p) +
                          unchosenArgumentNote(set_, stored.substr(0, stored.find(';')), p.offset);
    note(p.symbol, p.offset, Severity::Error, "recalculation", p.code, message, f);
  }
  std::vector<double> values = set_.values();
  std::size_t computed = stop < 0 ? members_.size() : static_cast<std::size_t>(stop);
  for (std::size_t i = 0; i < computed && i < members_.size() && i < values.size(); ++i) {
    const Member& m = members_[i];
    if (m.name.empty()) continue;
    // A value that only follows from another that is not finite is not told.
    bool follows = std::any_of(m.uses.begin(), m.uses.end(),
                               [&](std::size_t u) { return !std::isfinite(values[u]); });
    if (!std::isfinite(values[i]) && !follows)
      note(m.name, -1, Severity::Warning, "not-finite", 0,
           inQuotes(m.name) + " is " + (std::isnan(values[i]) ? "NaN" : formatNumber(values[i])), f);
    // The warnings of a table read are the library's last word on a run:
    // each symbol that reads one is asked on its own.
    if (!m.readsTable) continue;
    Outcome o = set_.evaluate(m.expression, {});
    if (o.ok && o.problem.code != 0 && isWarning(o.problem.code))
      note(m.name, o.problem.offset, Severity::Warning, "table-warning", o.problem.code,
           inQuotes(m.name) + ": " + describe(o.problem), f);
  }
}

std::vector<Finding> RunCheck::run(const std::vector<std::optional<double>>& frequencies) {
  for (const std::optional<double>& f : frequencies) at(f);
  std::vector<Finding> found;
  for (const std::string& key : order_) {
    Seen& s = seen_[key];
    std::string where = atFrequency(s.first);
    if (s.more > 0)
      where += " and " + std::to_string(s.more) + (s.more == 1 ? " more frequency" : " more frequencies") +
               " of the " + std::to_string(frequencies.size()) + " checked";
    std::size_t colon = s.message.find(": ");
    std::string head = s.message.substr(0, colon), rest = colon == std::string::npos ? "" : s.message.substr(colon);
    s.finding.message = head + " " + where + rest;
    found.push_back(std::move(s.finding));
  }
  return found;
}

}  // namespace

std::vector<Finding> textFindings(const std::string& path, const SymbolSet& set,
                                  const std::vector<CheckedLine>& lines) {
  return TextCheck(path, set).run(lines);
}

std::vector<Finding> runFindings(const std::string& path, const SymbolSet& set,
                                 const std::vector<CheckedLine>& lines,
                                 const std::vector<std::optional<double>>& frequencies) {
  return RunCheck(path, set, lines).run(frequencies);
}

}  // namespace rfsym::tool
