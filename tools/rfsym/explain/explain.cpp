#include "explain/explain.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

#include "names/names.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

std::string atFrequency(const std::optional<double>& frequency) {
  if (frequency) return "at FREQ " + formatNumber(*frequency);
  return "at FREQ 0 (no -f was given)";
}

bool dependsOnFrequency(int code) {
  return code == 8 || code == 15 || code == 23 || (code >= 101 && code <= 109);
}

int firstNotComputed(const SymbolSet& set, const Outcome& recalculation) {
  if (recalculation.ok) return -1;
  int at = set.position(recalculation.problem.symbol);
  return at >= 0 ? at : 0;
}

namespace {

// The line of the file that defines name, 0 when none does.
int lineOf(const std::string& name, const std::vector<FileLine>& lines) {
  for (const FileLine& l : lines)
    if (l.kind == LineKind::Definition && parseDefinition(l.text).name == name) return l.number;
  return 0;
}

std::string named(const std::string& name, const std::vector<FileLine>& lines) {
  int line = lineOf(name, lines);
  return "'" + name + "'" + (line > 0 ? " (line " + std::to_string(line) + ")" : "");
}

bool isIfBefore(std::string_view text, std::size_t open) {
  if (open < 2) return false;
  std::size_t begin = open - 2;
  bool alone = begin == 0 || std::string_view("+-*/^(,").find(text[begin - 1]) != std::string_view::npos ||
               isBlank(text[begin - 1]);
  return alone && std::toupper(static_cast<unsigned char>(text[begin])) == 'I' &&
         std::toupper(static_cast<unsigned char>(text[begin + 1])) == 'F';
}

}  // namespace

std::string unchosenArgumentNote(const SymbolSet& set, std::string_view expression, int offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > expression.size()) return {};
  struct Call {
    bool isIf;
    std::size_t open;
    int argument;
    std::size_t firstComma;
  };
  std::vector<Call> open;
  for (std::size_t i = 0; i < static_cast<std::size_t>(offset); ++i) {
    char c = expression[i];
    if (c == '(') {
      open.push_back({isIfBefore(expression, i), i, 0, std::string_view::npos});
    } else if (c == ')' && !open.empty()) {
      open.pop_back();
    } else if (c == ',' && !open.empty()) {
      Call& top = open.back();
      if (top.argument++ == 0) top.firstComma = i;
    }
  }
  for (auto call = open.rbegin(); call != open.rend(); ++call) {
    if (!call->isIf || call->argument == 0 || call->argument > 2) continue;
    std::string condition(expression.substr(call->open + 1, call->firstComma - call->open - 1));
    Outcome o = set.evaluate(condition, {});
    if (!o.ok) continue;
    int chosen = o.value > 0 ? 1 : 2;
    if (call->argument == chosen) continue;
    return std::string("; it is in the ") + (call->argument == 1 ? "second" : "third") +
           " argument of IF, which its condition (" + formatNumber(o.value) +
           ") does not choose: IF computes both of its arguments";
  }
  return {};
}

std::string failureText(const SymbolSet& set, const Problem& problem,
                        const std::vector<FileLine>& lines, const std::optional<double>& frequency) {
  if (problem.symbol.empty())
    return "the set does not recalculate " + atFrequency(frequency) + ": " + describe(problem);
  std::string stored = set.has(problem.symbol) ? set.expression(problem.symbol) : "";
  std::string expression = stored.substr(0, stored.find(';'));
  return named(problem.symbol, lines) + " does not recalculate " + atFrequency(frequency) + ": " +
         describe(problem) + unchosenArgumentNote(set, expression, problem.offset);
}

std::string orderText(const SymbolSet& set, const std::string& name, const std::string& used,
                      const std::vector<FileLine>& lines) {
  // The symbols that use name, each with the one it uses on the way to name.
  std::map<std::string, std::string> usesOnTheWay;
  std::vector<std::string> queue{name};
  for (std::size_t q = 0; q < queue.size() && !usesOnTheWay.count(used); ++q)
    for (const std::string& d : set.directDependants(queue[q]))
      if (d != name && usesOnTheWay.emplace(d, queue[q]).second) queue.push_back(d);
  if (usesOnTheWay.count(used)) {
    std::string circle = name;
    for (std::string n = used; n != name; n = usesOnTheWay[n]) circle += " -> " + n;
    return "circular definition: " + circle + " -> " + name;
  }
  int line = lineOf(used, lines);
  return "'" + used + "' is defined below '" + name + "'" +
         (line > 0 ? ", on line " + std::to_string(line) : "") +
         ": a symbol can only use the symbols above it";
}

namespace {

// The name a message quotes: "Symbol 'd' can not be renamed" names d.
std::string quotedName(const Problem& p) {
  std::size_t open = p.message.find('\''), close = p.message.rfind('\'');
  if (open == std::string::npos || close <= open) return {};
  return p.message.substr(open + 1, close - open - 1);
}

}  // namespace

std::string refusalText(const SymbolSet& set, const std::string& name, const Problem& problem,
                        const std::optional<double>& frequency, const std::vector<FileLine>& lines) {
  if (problem.code == 17) {
    std::string used = quotedName(problem);
    if (!used.empty() && set.has(used)) return orderText(set, name, used, lines);
  }
  // The change may be refused because the set fails as it stands.
  if (problem.code == 15 || problem.code == 16) {
    Outcome now = set.recalculate();
    if (!now.ok)
      return describe(problem) + "; the set fails as it stands: " +
             failureText(set, now.problem, lines, frequency);
  }
  if (!problem.symbol.empty() && problem.symbol != name && set.has(problem.symbol))
    return failureText(set, problem, lines, frequency);
  if (!dependsOnFrequency(problem.code)) return describe(problem);
  return describe(problem) + " " + atFrequency(frequency);
}

namespace {

// The text the library binds a value as.
std::string boundValueText(double value) {
  if (std::isnan(value)) return "0/0";
  if (std::isinf(value)) return value > 0 ? "1/0" : "-1/0";
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

}  // namespace

std::size_t boundLength(std::string_view text, const std::vector<Parameter>& parameters) {
  std::string_view before = text.substr(0, text.find(';'));
  std::size_t length = removeBlanks(before).size();
  DefinitionText d = readDefinitionText("_=" + std::string(before));
  for (const Parameter& p : parameters) {
    std::string value = boundValueText(p.value);
    for (const NameUse& u : d.uses)
      if (!u.call && u.name == p.name) length += value.size() + 2 - p.name.size();
  }
  return length;
}

std::vector<std::string> symbolNamesIn(std::string_view text) {
  std::vector<std::string> names;
  for (const NameUse& u : readDefinitionText("_=" + std::string(text)).uses)
    if (!u.call && std::find(names.begin(), names.end(), u.name) == names.end())
      names.push_back(u.name);
  return names;
}

std::vector<std::vector<int>> directUses(const SymbolSet& set) {
  std::vector<Symbol> symbols = set.symbols();
  std::unordered_map<std::string, int> position;
  std::vector<std::vector<int>> uses(symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const std::string& e = symbols[i].expression;
    for (const std::string& name : symbolNamesIn(e.substr(0, e.find(';')))) {
      auto p = position.find(name);
      if (p != position.end()) uses[i].push_back(p->second);
    }
    position.emplace(symbols[i].name, static_cast<int>(i));
  }
  return uses;
}

std::string notFiniteText(double value) {
  return std::isnan(value) ? "not a number (NaN)" : "infinite (" + formatNumber(value) + ")";
}

std::vector<int> whereNotFiniteArises(const std::vector<std::vector<int>>& uses,
                                      const std::vector<int>& shown, const std::vector<double>& values) {
  std::vector<int> arises;
  std::vector<bool> isShown(values.size(), false);
  for (int p : shown)
    if (p >= 0 && static_cast<std::size_t>(p) < values.size()) isShown[static_cast<std::size_t>(p)] = true;
  auto bad = [&](int p) {
    return p >= 0 && static_cast<std::size_t>(p) < values.size() &&
           !std::isfinite(values[static_cast<std::size_t>(p)]);
  };
  for (std::size_t k = 0; k < shown.size(); ++k) {
    int p = shown[k];
    if (!bad(p)) continue;
    bool follows = false;
    if (static_cast<std::size_t>(p) < uses.size())
      for (int q : uses[static_cast<std::size_t>(p)])
        if (bad(q) && isShown[static_cast<std::size_t>(q)]) follows = true;
    if (!follows) arises.push_back(static_cast<int>(k));
  }
  return arises;
}

}  // namespace rfsym::tool
