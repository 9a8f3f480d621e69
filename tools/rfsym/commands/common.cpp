// What several subcommands share.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <unistd.h>

#include "commands/commands.h"
#include "commands/common.h"
#include "messages/messages.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

SymbolSet openExisting(const std::string& file) {
  requireReadableFile(file);  // the library would open a missing file as an empty set
  return SymbolSet::open(file, ReadMode::Keeping);
}

namespace {

// The warning a read left on line r, as the library words it.
Problem warningOf(const ReadLine& r) {
  bool table = r.warning >= 101 && r.warning <= 109;
  return problemOfCode(r.warning, r.warning == 20 ? r.warningText : r.name, table ? r.warningText : "");
}

}  // namespace

bool reportRead(std::ostream& err, const SymbolSet& set, const std::string& file, bool strict,
                bool withDropped, const std::function<bool(const ReadLine&)>& told) {
  std::vector<ReadLine> report = set.readReport();
  auto warns = [&](const ReadLine& r) { return r.warning != 0 && !(told && told(r)); };
  auto tells = [&](const ReadLine& r) { return r.kept() || warns(r) || (withDropped && r.dropped()); };
  if (std::none_of(report.begin(), report.end(), tells)) return false;
  std::vector<FileLine> lines;  // for the texts; a file gone since names the line alone
  try {
    lines = readSymbolFileLines(file);
  } catch (const ToolError&) {
  }
  std::optional<double> at = set.readFrequency();
  std::string read = at ? "read at FREQ " + formatNumber(*at) : "read without a frequency (FREQ 0)";
  std::size_t next = 0;
  for (const ReadLine& r : report) {
    if (!tells(r)) continue;
    while (next < lines.size() && lines[next].number < r.line) ++next;
    bool known = next < lines.size() && lines[next].number == r.line;
    Place place{file, r.line, 1};
    std::string text = known ? lines[next].text : "";
    std::string quoted = known ? "'" + printable(text) + "'" : "the line";
    Level level = strict ? Level::Error : Level::Warning;
    if (r.dropped())
      message(err, level, quoted + " did not become a symbol: " + describe(r.problem), place);
    else if (r.kept())
      message(err, level,
              "'" + r.name + "' has no value where the file was " + read + ": " +
                  (r.problem.code == 7 && !r.missing.empty() ? "it uses '" + r.missing + "', which has none"
                                                               : describe(r.problem)) +
                  "; it is kept, and computed at the frequencies where it evaluates",
              place);
    if (warns(r)) message(err, level, quoted + ": " + describe(warningOf(r)), place);
  }
  return true;
}

std::string caretLines(std::string_view text, int offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > text.size()) return {};
  std::string line = "  ", caret = "  ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool tab = c == '\t';
    line.push_back(tab || !isBlank(c) || static_cast<unsigned char>(c) >= 0x80 ? c : ' ');
    // One column a character: the continuation bytes of UTF-8 take none.
    bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (i < static_cast<std::size_t>(offset) && !continuation) caret.push_back(tab ? '\t' : ' ');
  }
  return line + "\n" + caret + "^\n";
}

int offsetInDefinitionLine(std::string_view line, int offset) {
  std::size_t eq = line.find('=');
  if (offset < 0 || eq == std::string_view::npos) return -1;
  int kept = 0;
  std::size_t i = eq + 1;
  for (; i < line.size() && line[i] != ';'; ++i) {
    if (isBlank(line[i])) continue;
    if (kept++ == offset) return static_cast<int>(i);
  }
  return static_cast<int>(i);
}

PlacedProblem placeOfSymbol(const Problem& problem, const std::vector<FileLine>& lines) {
  PlacedProblem placed;
  if (problem.symbol.empty()) return placed;
  placed.where = "symbol '" + problem.symbol + "'";
  for (const FileLine& l : lines)
    if (l.kind == LineKind::Definition &&
        parseDefinition(l.text).name == problem.symbol) {
      placed.where += ", line " + std::to_string(l.number);
      placed.text = l.text;
      placed.offset = offsetInDefinitionLine(l.text, problem.offset);
      placed.line = l.number;
      placed.column = placed.offset >= 0 ? placed.offset + 1 : 1;
      break;
    }
  return placed;
}

void reportProblem(std::ostream& err, bool error, const Problem& problem, const std::string& where,
                   std::string_view text, int offset, const Place& place) {
  if (problem.code == 0 && problem.message.empty()) return;
  message(err, error ? Level::Error : Level::Warning, (where.empty() ? "" : where + ": ") + describe(problem),
          place, caretLines(text, offset));
}

void reportProblem(std::ostream& err, bool error, const Problem& problem, const std::string& where,
                   std::string_view text, int offset) {
  reportProblem(err, error, problem, where, text, offset, Place{});
}

void reportWarning(std::ostream& err, const Problem& problem, const std::string& where) {
  reportProblem(err, false, problem, where);
}

namespace {

// The part of a stored expression that names others: after a first "=" and
// before the first ";", each end trimmed of the bytes 0x00 to 0x20.
std::string_view namingPart(std::string_view expression) {
  auto trimmed = [](std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= 0x20) t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 0x20) t.remove_suffix(1);
    return t;
  };
  if (std::size_t eq = expression.find('='); eq != std::string_view::npos)
    expression = trimmed(expression.substr(eq + 1));
  if (std::size_t semi = expression.find(';'); semi != std::string_view::npos)
    expression = trimmed(expression.substr(0, semi));
  return expression;
}

}  // namespace

std::vector<std::vector<int>> directUsers(const std::vector<Symbol>& symbols) {
  // A name is used where it stands whole between the delimiters below, as
  // the library's own search finds it; the first symbol of a name is the one
  // it means.
  std::unordered_map<std::string_view, int> firstOf;
  for (std::size_t i = 0; i < symbols.size(); ++i)
    if (!symbols[i].name.empty()) firstOf.emplace(symbols[i].name, static_cast<int>(i));
  std::vector<std::vector<int>> users(symbols.size());
  constexpr std::string_view kDelimiters = "+-*/^(,) ";
  for (std::size_t j = 0; j < symbols.size(); ++j) {
    std::string_view text = namingPart(symbols[j].expression);
    int user = static_cast<int>(j);
    while (!text.empty()) {
      std::size_t end = text.find_first_of(kDelimiters);
      std::string_view word = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (word.empty()) continue;
      auto it = firstOf.find(word);
      if (it == firstOf.end() || it->second >= user) continue;  // only later symbols use one
      std::vector<int>& list = users[static_cast<std::size_t>(it->second)];
      if (list.empty() || list.back() != user) list.push_back(user);  // once, however often named
    }
  }
  return users;
}

// The reverse index is built once, so that the walk is linear in the set's
// size and its expressions, however many symbols it reaches.
std::vector<std::string> allDependants(const SymbolSet& set, const std::string& name) {
  std::vector<Symbol> symbols = set.symbols();
  std::vector<std::vector<int>> users = directUsers(symbols);
  int start = -1;
  for (std::size_t i = 0; i < symbols.size() && start < 0; ++i)
    if (symbols[i].name == name) start = static_cast<int>(i);
  if (start < 0) return {};
  std::vector<bool> reached(symbols.size(), false);
  std::vector<int> pending{start};
  while (!pending.empty()) {
    int at = pending.back();
    pending.pop_back();
    for (int u : users[static_cast<std::size_t>(at)])
      if (!reached[static_cast<std::size_t>(u)]) {
        reached[static_cast<std::size_t>(u)] = true;
        pending.push_back(u);
      }
  }
  std::vector<std::string> names;  // in list order
  for (std::size_t i = 0; i < symbols.size(); ++i)
    if (reached[i]) names.push_back(symbols[i].name);
  return names;
}

namespace {

// One NAME=VALUE text as a parameter.
Parameter parseParameter(const SymbolSet& set, const std::string& text) {
  std::size_t eq = text.find('=');
  if (eq == std::string::npos || trim(text.substr(0, eq)).empty())
    throw ToolError("parameter '" + text + "' is not of the form NAME=VALUE", kExitUsage);
  Parameter p{trim(text.substr(0, eq)), 0.0};
  std::string value = text.substr(eq + 1);
  if (auto number = parseNumber(trim(value))) {
    p.value = *number;
    return p;
  }
  Outcome o = set.evaluate(value, {});  // an expression over the set
  if (!o.ok) throw ToolError("parameter '" + text + "': " + describe(o.problem));
  p.value = o.value;
  return p;
}

// "a=1,b=2" as "a=1" and "b=2": split at the commas outside parentheses
// when each part binds a name; "x=MAX(1,2)" and "x=1,5" stay whole.
std::vector<std::string> splitBindings(const std::string& text) {
  std::vector<std::string> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c != ',' || depth != 0) continue;
    std::string part = text.substr(start, i - start);
    std::size_t eq = part.find('=');
    if (eq == std::string::npos || trim(part.substr(0, eq)).empty()) return {text};
    parts.push_back(std::move(part));
    start = i + 1;
  }
  return parts;
}

}  // namespace

std::vector<Parameter> parseParameters(const SymbolSet& set, const std::vector<std::string>& texts) {
  std::vector<Parameter> parameters;
  for (const std::string& t : texts) {
    for (const std::string& part : splitBindings(t)) {
      Parameter p = parseParameter(set, part);
      for (const Parameter& earlier : parameters)  // the library would bind the first alone
        if (earlier.name == p.name)
          throw ToolError("parameter '" + p.name + "' is given twice", kExitUsage);
      parameters.push_back(std::move(p));
    }
  }
  return parameters;
}

// ---- Progress ------------------------------------------------------------------

namespace {

double secondsNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool isTerminal(int fd) {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(fd) == 1;
}

constexpr long long kProgressCheck = 256;  // units between looks at the clock
constexpr int kBarWidth = 30;

}  // namespace

bool progressSuits(bool terminal, long long total, double elapsedSeconds) {
  return terminal && total > 0 && (total >= kProgressWork || elapsedSeconds >= 1.0);
}

Progress::Progress(std::ostream& err, int fd, std::string what, long long total)
    : err_(err),
      what_(std::move(what)),
      total_(total),
      terminal_(!messagesQuiet() && isTerminal(fd)),
      start_(secondsNow()) {}

Progress::~Progress() {
  if (shown_) err_ << "\r\033[K" << std::flush;
}

void Progress::advance(long long done) {
  if (!terminal_ || done < nextCheck_) return;
  nextCheck_ = done + kProgressCheck;
  double now = secondsNow();
  if (!progressSuits(terminal_, total_, now - start_)) return;
  if (shown_ && now - lastDrawn_ < 0.1 && done < total_) return;
  lastDrawn_ = now;
  draw(done);
}

void Progress::draw(long long done) {
  shown_ = true;
  double part = total_ > 0 ? static_cast<double>(std::min(done, total_)) / static_cast<double>(total_) : 1.0;
  int filled = static_cast<int>(part * kBarWidth);
  int percent = static_cast<int>(part * 100);
  err_ << "\rrfsym: " << what_ << ' ' << (percent < 10 ? "  " : percent < 100 ? " " : "") << percent << "% ["
       << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << ']' << std::flush;
}

}  // namespace rfsym::tool
