// The names a model uses, its cycles, its calls of built-ins and its high
// bytes: what the text of the file shows.
#include <algorithm>
#include <iterator>
#include <map>
#include <ostream>
#include <set>

#include "check/model.h"
#include "explain/explain.h"
#include "io/io.h"
#include "names/names.h"
#include "rfsym.h"
#include "session/session.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool::checking {

void ModelCheck::readLines(const SymbolSet& set) {
  std::vector<FileLine> all = readSymbolFileLines(path_);
  std::vector<DroppedLine> dropped = explainDroppedLines(set, all);
  std::map<int, Problem> reasons;
  for (DroppedLine& d : dropped) reasons[d.line.number] = d.reason;
  std::map<int, ReadLine> report;
  for (ReadLine& r : set.readReport())
    if (r.kept() || r.warning != 0) report[r.line] = std::move(r);
  for (const FileLine& l : all) {
    if (l.kind != LineKind::Definition) continue;
    ModelLine m{l, readDefinitionText(l.text), true, {}, false, {}};
    auto r = reasons.find(l.number);
    if (r != reasons.end()) {
      m.kept = false;
      m.reason = r->second;
    }
    auto read = report.find(l.number);
    if (read != report.end() && read->second.kept()) {
      m.noValue = true;
      m.reason = read->second.problem;
      m.missing = read->second.missing;
    }
    if (read != report.end() && read->second.warning != 0) readWarnings_.push_back(read->second);
    definedAt_[m.text.name].push_back(lines_.size());
    lines_.push_back(std::move(m));
  }
}

// Gathered once: every undefined name is compared with the same list.
const std::vector<std::string>& ModelCheck::candidateNames() {
  if (!candidates_) {
    candidates_.emplace();
    for (const ModelLine& m : lines_)
      if (!m.text.name.empty()) candidates_->push_back(m.text.name);
  }
  return *candidates_;
}

// The cycle through line index when the symbol it uses leads back to it:
// "a", "b", ..., "a"; empty when there is none.
std::vector<std::string> ModelCheck::cycleFrom(std::size_t index, const std::string& used) const {
  const std::string& start = lines_[index].text.name;
  std::map<std::string, std::string> cameFrom{{used, start}};
  std::vector<std::string> queue{used};
  for (std::size_t q = 0; q < queue.size(); ++q) {
    std::string name = queue[q];
    auto at = definedAt_.find(name);
    if (at == definedAt_.end()) continue;
    for (std::size_t i : at->second)
      for (const NameUse& u : lines_[i].text.uses) {
        if (u.call) continue;
        if (u.name == start) {
          std::vector<std::string> cycle{start};
          for (std::string n = name; n != start; n = cameFrom[n]) cycle.insert(cycle.begin() + 1, n);
          cycle.push_back(start);
          return cycle;
        }
        if (cameFrom.emplace(u.name, name).second) queue.push_back(u.name);
      }
  }
  return {};
}

namespace {

std::string joinCycle(const std::vector<std::string>& cycle) {
  std::string text;
  for (const std::string& n : cycle) text += (text.empty() ? "" : " -> ") + n;
  return text;
}

}  // namespace

namespace {

std::string argumentCount(int n) {
  return n == 0 ? "no arguments" : n == 1 ? "1 argument" : std::to_string(n) + " arguments";
}

// "first", "second", ... for the small numbers a message names.
std::string ordinal(int n) {
  static const char* const kWords[] = {
      "zeroth",     "first",      "second",    "third",      "fourth",    "fifth",      "sixth",
      "seventh",    "eighth",     "ninth",     "tenth",      "eleventh",  "twelfth",    "thirteenth",
      "fourteenth", "fifteenth",  "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth"};
  if (n >= 0 && n < static_cast<int>(sizeof kWords / sizeof kWords[0])) return kWords[n];
  return std::to_string(n) + "th";
}

}  // namespace

// A call of a built-in with another count of arguments than it is meant to
// have: evaluated all the same, by rules few would guess.
void ModelCheck::checkArguments(const ModelLine& m, const NameUse& u, const Builtin& b) {
  const std::string& e = m.text.expression;
  std::size_t open = u.at + u.name.size();
  auto args = callArguments(e, open);
  if (args.empty()) return;  // never closed: the line is refused and told so
  int given = args.size() == 1 && args[0].first.empty() ? 0 : static_cast<int>(args.size());
  if (given >= b.minArguments && given <= b.maxArguments) return;
  if (given == 0) return;  // empty parentheses: the library refuses the line, and says so
  std::size_t close = args.back().second + args.back().first.size();
  std::string call = e.substr(u.at, close + 1 - u.at);
  if (call.size() > 40) call = u.name + "(...)";
  std::string takes = b.minArguments == b.maxArguments
                          ? (b.maxArguments == 0 ? "none" : std::to_string(b.maxArguments))
                          : std::to_string(b.minArguments) + " to " + std::to_string(b.maxArguments);
  std::string message = inQuotes(call) + " has " + argumentCount(given) + ", and " + b.name +
                        " takes " + takes;
  const int limit = builtinCallLimit();
  if (given > limit && b.maxArguments == limit) {
    message += ": a call keeps " + std::to_string(limit) +
               " at most, and the later ones are folded into the " + ordinal(limit) +
               "; write it as two calls";
  } else if (given > b.maxArguments) {
    message += b.maxArguments == 0 ? std::string(": they are ignored")
                                   : ": the arguments past the " +
                                         ordinal(b.maxArguments) +
                                         " are ignored";
    // Digits on both sides of the first comma that is one too many.
    std::size_t k = static_cast<std::size_t>(std::max(b.maxArguments, 1));
    const std::string& left = args[k - 1].first;
    const std::string& right = args[k].first;
    auto digits = [](const std::string& t) {
      return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    bool number = !left.empty() && isDigitOrDot(left.back()) &&
                  std::all_of(left.begin(), left.end(), [](char c) { return isDigitOrDot(c); });
    if (b.maxArguments >= 1 && number && digits(right))
      message += "; '" + left + "," + right + "' looks like a decimal comma: it reads as " + left;
  } else if (b.name == "IF" && given == 2) {
    message += ": with two it is the second argument or 0";
  } else {
    message += ": it is 0";
  }
  add(m.line.number, u.column, Severity::Warning, "arguments", message);
}

void ModelCheck::checkUse(const ModelLine& m, const NameUse& u, std::size_t index,
                          bool& explained) {
  int line = m.line.number;
  if (u.call) {
    if (const Builtin* b = findBuiltin(u.name)) {
      checkArguments(m, u, *b);
      return;
    }
    // A library's function: a call with a count outside its own fails the
    // line, which the read tells with the counts.
    int least = 0, most = 0;
    if (registeredFunction(u.name, least, most)) return;
    std::string near = closestName(u.name, builtinNames(), true);
    std::string library = functionLibraryHint(u.name);
    add(line, u.column, Severity::Warning, "unknown-function",
        "unknown function " + inQuotes(u.name) + ", taken as 0" +
            (!library.empty() ? library : near.empty() ? "" : "; did you mean " + near + "?"));
    return;
  }
  if (!usesSeen_.emplace(line, u.name).second) return;  // one finding a name a line
  auto at = definedAt_.find(u.name);
  std::size_t before = 0, after = 0;
  bool hasBefore = false, hasAfter = false;
  if (at != definedAt_.end())
    for (std::size_t i : at->second) {
      if (i < index && lines_[i].kept) return;  // defined above: fine
      if (i < index && !hasBefore) before = i, hasBefore = true;
      if (i >= index && !hasAfter) after = i, hasAfter = true;
    }
  explained = true;
  std::vector<std::string> cycle = cycleFrom(index, u.name);
  if (!cycle.empty()) {
    std::set<std::string> members(cycle.begin(), cycle.end());
    std::string key;
    for (const std::string& n : members) key += n + ",";
    // Every line of the cycle is dropped; the cycle is told once, at its first.
    if (cyclesSeen_.insert(key).second)
      add(line, u.column, Severity::Error, "cycle", "circular definition: " + joinCycle(cycle));
    return;
  }
  if (hasBefore) {
    add(line, u.column, Severity::Error, "dropped-use",
        inQuotes(u.name) + " is defined on line " + std::to_string(lines_[before].line.number) +
            ", but that line did not become a symbol");
    return;
  }
  if (hasAfter) {
    add(line, u.column, Severity::Error, "order",
        inQuotes(u.name) + " is defined later, on line " +
            std::to_string(lines_[after].line.number) +
            ": a symbol can only use the symbols above it");
    return;
  }
  std::string near = closestName(u.name, candidateNames(), false);
  std::string hint = near.empty() ? "" : "; did you mean " + near + "?";
  if (near.empty() && isBuiltinName(u.name)) {
    hint = "; the built-in " + upper(u.name) + " is called with parentheses";
  } else if (near.empty()) {
    std::string builtin = closestName(u.name, builtinNames(), true);
    if (!builtin.empty()) hint = "; did you mean the built-in " + builtin + ", called with parentheses?";
  }
  add(line, u.column, Severity::Error, "undefined", inQuotes(u.name) + " is not defined" + hint);
}

void ModelCheck::checkNames() {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ModelLine& m = lines_[i];
    bool explained = false;
    for (const NameUse& u : m.text.uses) checkUse(m, u, i, explained);
    if (m.kept || explained) continue;
    std::string reason = describe(m.reason);
    // The library places its refusal in the line; the tool's own reasons have no place.
    int column = m.reason.offset >= 0 ? m.reason.offset + 1 : m.text.nameColumn;
    add(m.line.number, column, Severity::Error, "dropped",
        "the line does not become a symbol: " + (reason.empty() ? "refused by the library" : reason));
  }
}

void ModelCheck::checkHighBytes() {
  for (const ModelLine& m : lines_) {
    if (m.text.highByteColumn == 0) continue;
    std::string word = m.text.highByteWord;
    std::string left;
    for (char c : word)
      if (!isHighByte(c)) left.push_back(c);
    add(m.line.number, m.text.highByteColumn, Severity::Warning, "high-byte",
        "bytes from 0x80 up are blanks to the language and are removed: " + inQuotes(word) +
            " reads as " + inQuotes(left));
  }
}

void ModelCheck::checkUnused() {
  std::set<std::string> used;
  for (const ModelLine& m : lines_)
    for (const NameUse& u : m.text.uses)
      if (!u.call) used.insert(u.name);
  std::set<std::string> reported;
  for (const ModelLine& m : lines_)
    if (m.kept && !m.text.name.empty() && !used.count(m.text.name) &&
        reported.insert(m.text.name).second)
      add(m.line.number, m.text.nameColumn, Severity::Info, "unused",
          inQuotes(m.text.name) + " is not used by any other symbol");
}

std::vector<Finding> ModelCheck::run() {
  try {
    requireReadableFile(path_);
    requireReadableSize(path_);
  } catch (const ToolError& e) {
    add(1, 1, Severity::Error, "file", e.what());
    return findings_;
  }
  applyFrequency(frequency_);
  SymbolSet set = SymbolSet::open(path_, ReadMode::Keeping);
  readLines(set);
  checkNames();
  checkHighBytes();
  checkUnused();
  checkTables(set);
  checkRun(set);
  // The symbol file's findings in line order, each table's after them.
  std::stable_sort(findings_.begin(), findings_.end(), [this](const Finding& a, const Finding& b) {
    if ((a.file == path_) != (b.file == path_)) return a.file == path_;
    if (a.file != b.file) return false;
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return findings_;
}

}  // namespace rfsym::tool::checking
