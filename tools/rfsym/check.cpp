#include "check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <unordered_map>

#include "commands.h"
#include "explain.h"
#include "files.h"
#include "rfsym.h"
#include "symfile.h"
#include "text.h"

namespace rfsym::tool {

namespace {

constexpr std::string_view kDelimiters = "+-*/^(),";

bool isDelimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }
bool isHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool isDigitOrDot(char c) { return (c >= '0' && c <= '9') || c == '.'; }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }

// The end of the number token that begins at i: digits and dots, then an
// exponent with its sign and digits, as the scanner takes them.
std::size_t numberEnd(const std::string& e, std::size_t i) {
  while (i < e.size() && isDigitOrDot(e[i])) ++i;
  if (i < e.size() && (e[i] == 'e' || e[i] == 'E')) {
    ++i;
    if (i < e.size() && (e[i] == '+' || e[i] == '-')) ++i;
    while (i < e.size() && e[i] >= '0' && e[i] <= '9') ++i;
  }
  return i;
}

std::vector<NameUse> scanUses(const std::string& e, const std::vector<int>& columns) {
  std::vector<NameUse> uses;
  for (std::size_t i = 0; i < e.size();) {
    if (isDelimiter(e[i])) {
      ++i;
    } else if (isDigitOrDot(e[i])) {
      i = numberEnd(e, i);
    } else {
      std::size_t start = i;
      while (i < e.size() && !isDelimiter(e[i])) ++i;
      bool call = i < e.size() && e[i] == '(';
      uses.push_back({e.substr(start, i - start), columns[start], call, start});
    }
  }
  return uses;
}

// The word around the byte at i, bounded by blanks below 0x80 and delimiters.
std::string wordAround(std::string_view line, std::size_t i) {
  auto bounds = [](char c) { return (!isHighByte(c) && isBlank(c)) || isDelimiter(c) || c == '=' || c == ';'; };
  std::size_t begin = i, end = i;
  while (begin > 0 && !bounds(line[begin - 1])) --begin;
  while (end < line.size() && !bounds(line[end])) ++end;
  return std::string(line.substr(begin, end - begin));
}

}  // namespace

const char* severityName(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
  }
  return "error";
}

std::string findingLine(const Finding& f) {
  return printable(f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
                   severityName(f.severity) + ": " + f.message);
}

std::string findingsJson(const std::vector<Finding>& findings) {
  std::string out = "[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    out += i == 0 ? "\n  " : ",\n  ";
    out += "{\"file\": " + jsonName(f.file) + ", \"line\": " + std::to_string(f.line) +
           ", \"column\": " + std::to_string(f.column) + ", \"severity\": \"" +
           severityName(f.severity) + "\", \"kind\": " + jsonString(f.kind) +
           ", \"message\": " + jsonString(f.message) + "}";
  }
  return out + (findings.empty() ? "]\n" : "\n]\n");
}

DefinitionText readDefinitionText(std::string_view line) {
  DefinitionText d;
  std::size_t cut = std::min(line.find(';'), line.size());
  std::string bare;
  std::vector<int> columns;
  for (std::size_t i = 0; i < cut; ++i) {
    if (isHighByte(line[i]) && d.highByteColumn == 0) {
      d.highByteColumn = static_cast<int>(i) + 1;
      d.highByteWord = wordAround(line, i);
    }
    if (isBlank(line[i])) continue;
    bare.push_back(line[i]);
    columns.push_back(static_cast<int>(i) + 1);
  }
  std::size_t eq = bare.find('=');
  if (eq == std::string::npos) return d;
  d.name = bare.substr(0, eq);
  d.nameColumn = columns.empty() ? 1 : columns[0];
  d.expression = bare.substr(eq + 1);
  d.columns.assign(columns.begin() + static_cast<std::ptrdiff_t>(eq) + 1, columns.end());
  d.uses = scanUses(d.expression, d.columns);
  return d;
}

namespace {

// The library's own table of built-ins, read once: the tool keeps no list
// of its own.
const std::vector<Builtin>& builtinTable() {
  static const std::vector<Builtin> table = [] {
    std::vector<Builtin> all;
    int count = rfsym_builtinCount();
    for (int i = 0; i < count; ++i) {
      rfsym_builtin_info info{};
      if (rfsym_builtinInfo(i, &info) == 0 && info.name)
        all.push_back({info.name, info.minArguments, info.maxArguments});
    }
    return all;
  }();
  return table;
}

}  // namespace

const std::vector<std::string>& builtinNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Builtin& b : builtinTable()) all.push_back(b.name);
    return all;
  }();
  return names;
}

const Builtin* findBuiltin(std::string_view name) {
  std::string u = upper(name);
  for (const Builtin& b : builtinTable())
    if (u == b.name) return &b;
  return nullptr;
}

bool isBuiltinName(std::string_view name) { return findBuiltin(name) != nullptr; }

namespace {

std::size_t g_editDistanceCells = 0;

// The rows of one edit-distance table, kept from one comparison to the next.
struct DistanceRows {
  std::vector<int> before, previous, current;
};

// The edit distance of a and b when it is at most limit, limit + 1 when it
// is more.  What the two begin and end with alike costs no edit and is
// passed over (each byte compared counts as a cell); of the rest, only the
// band of cells within limit of the diagonal can hold a distance that
// small, so only it is worked out; and once two rows in a row are all above
// limit, no later row can come back under it.
int boundedDistance(std::string_view a, std::string_view b, int limit, DistanceRows& rows) {
  const int over = limit + 1;
  std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (apart > static_cast<std::size_t>(limit)) return over;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  a.remove_prefix(head);
  b.remove_prefix(head);
  std::size_t tail = 0;
  while (tail < a.size() && tail < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  a.remove_suffix(tail);
  b.remove_suffix(tail);
  g_editDistanceCells += head + tail;
  const std::size_t band = static_cast<std::size_t>(limit);
  rows.before.assign(b.size() + 1, over);
  rows.previous.assign(b.size() + 1, over);
  rows.current.assign(b.size() + 1, over);
  for (std::size_t j = 0; j <= b.size() && j <= band; ++j) rows.previous[j] = static_cast<int>(j);
  bool lastRowOver = false;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t first = i > band ? i - band : 1;
    std::size_t last = std::min(b.size(), i + band);
    rows.current[first - 1] = i <= band ? static_cast<int>(i) : over;
    int rowMin = rows.current[first - 1];
    for (std::size_t j = first; j <= last; ++j) {
      ++g_editDistanceCells;
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int d = std::min({rows.previous[j] + 1, rows.current[j - 1] + 1, rows.previous[j - 1] + cost});
      // The swap of two neighbours looks two rows back.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, rows.before[j - 2] + 1);
      rows.current[j] = std::min(d, over);
      rowMin = std::min(rowMin, rows.current[j]);
    }
    if (last < b.size()) rows.current[last + 1] = over;  // the band's edge in the next row
    if (rowMin > limit && lastRowOver) return over;
    lastRowOver = rowMin > limit;
    rows.before.swap(rows.previous);
    rows.previous.swap(rows.current);
  }
  return std::min(rows.previous[b.size()], over);
}

// The cells one suggestion may compute: a hundred comparisons of the longest
// names, thousands of short ones.  Past that the best name found so far is
// the suggestion.
constexpr std::size_t kSuggestionCells = std::size_t{1} << 18;

}  // namespace

std::size_t editDistanceCells() { return g_editDistanceCells; }

int editDistance(std::string_view a, std::string_view b) {
  DistanceRows rows;
  return boundedDistance(a, b, static_cast<int>(std::max(a.size(), b.size())), rows);
}

std::string closestName(std::string_view name, const std::vector<std::string>& candidates,
                        bool caseless) {
  std::string key = caseless ? upper(name) : std::string(name);
  // A short name is close only to a name one edit away; a longer one to two.
  int limit = key.size() <= 3 ? 1 : 2;
  std::string best;
  DistanceRows rows;
  const std::size_t start = g_editDistanceCells;
  for (const std::string& c : candidates) {
    if (limit < 0 || g_editDistanceCells - start >= kSuggestionCells) break;
    std::size_t apart = c.size() > key.size() ? c.size() - key.size() : key.size() - c.size();
    if (apart > static_cast<std::size_t>(limit) || c == name) continue;
    int d = boundedDistance(key, caseless ? upper(c) : c, limit, rows);
    if (d <= limit) {
      best = c;
      limit = d - 1;  // only a closer name can take its place
    }
  }
  return best;
}

// ---- one model file ----------------------------------------------------------

namespace {

// One candidate line of the file, read as the library reads it.
struct ModelLine {
  FileLine line;
  DefinitionText text;
  bool kept = false;
  Problem reason;  // why the library dropped it, or kept it without a value
  bool noValue = false;  // kept without a value where the file was read
  std::string missing;   // for a line kept that way: the kept name it uses, if that is why
};

// A frequency table file, read row by row as the library does, with the
// place of each token kept.
struct TableToken {
  std::string text;
  int column = 1;
};
struct TableRow {
  int line = 1;
  std::vector<TableToken> tokens;
};
struct TableFile {
  std::string path;
  bool exists = false;
  std::vector<TableRow> rows;
};

TableFile readTableFile(const std::string& path) {
  TableFile t{path, false, {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) return t;
  t.exists = true;
  std::string contents = readWholeFile(path);
  TableRow row;
  int column = 0;
  std::string token;
  auto endToken = [&] {
    if (!token.empty()) row.tokens.push_back({token, column - static_cast<int>(token.size())});
    token.clear();
  };
  for (char c : contents) {
    if (c == 26) break;    // Ctrl-Z ends a text file
    if (c == '\r') continue;
    ++column;
    if (c == '\n' || c == ' ' || c == '\t') {
      endToken();
      if (c != '\n') continue;
      if (!row.tokens.empty()) t.rows.push_back(row);
      row = TableRow{row.line + 1, {}};
      column = 0;
    } else {
      token.push_back(c);
    }
  }
  ++column;
  endToken();
  if (!row.tokens.empty()) t.rows.push_back(row);
  return t;
}

// The file of table n beside the set file: its extension replaced by .frN.
std::string tableFileName(const std::string& setFile, int n) {
  std::size_t mark = setFile.find_last_of(".\\:/");
  std::size_t keep = mark != std::string::npos && setFile[mark] == '.' ? mark : setFile.size();
  return setFile.substr(0, keep) + ".fr" + std::to_string(n);
}

// The arguments of the call whose "(" stands at open in expression, split at
// its own commas; each with the index of its first byte.
std::vector<std::pair<std::string, std::size_t>> callArguments(const std::string& e,
                                                               std::size_t open) {
  std::vector<std::pair<std::string, std::size_t>> args;
  int depth = 0;
  std::size_t start = open + 1;
  for (std::size_t i = open; i < e.size(); ++i) {
    if (e[i] == '(') ++depth;
    if (e[i] == ')' && --depth == 0) {
      args.emplace_back(e.substr(start, i - start), start);
      return args;
    }
    if (e[i] == ',' && depth == 1) {
      args.emplace_back(e.substr(start, i - start), start);
      start = i + 1;
    }
  }
  return {};  // never closed: the line is refused anyway
}

// A FREQTAB call of the model with what its arguments come to.
struct TableUse {
  int line = 1;
  int column = 1;
  int table = 0;
  int valueColumn = 1;
  std::string call;  // as written, blanks removed
};

class ModelCheck {
 public:
  ModelCheck(std::string path, CheckFrequencies frequencies)
      : path_(std::move(path)), frequency_(frequencies.at), frequencies_(std::move(frequencies)) {}

  std::vector<Finding> run();

 private:
  void add(int line, int column, Severity s, std::string kind, std::string message) {
    findings_.push_back({path_, line, column, s, std::move(kind), std::move(message)});
  }
  void readLines(const SymbolSet& set);
  void checkNames();
  void checkUse(const ModelLine& m, const NameUse& u, std::size_t index, bool& explained);
  void checkArguments(const ModelLine& m, const NameUse& u, const Builtin& b);
  std::vector<std::string> cycleFrom(std::size_t index, const std::string& used) const;
  void checkHighBytes();
  void checkUnused();
  void checkTables(const SymbolSet& set);
  void checkTable(const SymbolSet& set, int n, const std::vector<TableUse>& uses);
  std::vector<TableUse> tableUses(const SymbolSet& set) const;
  const std::vector<std::string>& candidateNames();
  std::vector<std::optional<double>> runFrequencies() const;
  void checkRun(const SymbolSet& set);
  void checkTableRanges(const SymbolSet& set, const std::vector<std::optional<double>>& frequencies);
  void checkRead(const std::vector<std::optional<double>>& frequencies);

  std::string path_;
  std::optional<double> frequency_;
  CheckFrequencies frequencies_;
  std::vector<double> tableRows_;  // the frequencies of the rows of the tables read
  std::vector<ModelLine> lines_;
  std::unordered_map<std::string, std::vector<std::size_t>> definedAt_;  // name -> lines_ indexes
  std::set<std::string> cyclesSeen_;
  std::set<std::pair<int, std::string>> usesSeen_;  // line and name of each use told
  std::vector<Finding> findings_;
  std::vector<ReadLine> readWarnings_;         // the lines the read left a warning on
  std::map<int, TableUse> tableFirstUse_;      // of each table the set reads, its first call
  std::optional<std::vector<std::string>> candidates_;  // the names of lines_, once asked for
};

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

std::string joinCycle(const std::vector<std::string>& cycle) {
  std::string text;
  for (const std::string& n : cycle) text += (text.empty() ? "" : " -> ") + n;
  return text;
}

std::string argumentCount(int n) {
  return n == 0 ? "no arguments" : n == 1 ? "1 argument" : std::to_string(n) + " arguments";
}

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
  if (given > 17 && b.maxArguments == 17) {
    message += ": a call keeps 17 at most, and the later ones are folded into the seventeenth; "
               "write it as two calls";
  } else if (given > b.maxArguments) {
    message += b.maxArguments == 0 ? std::string(": they are ignored")
                                   : ": the arguments past the " +
                                         std::string(b.maxArguments == 1 ? "first" : b.maxArguments == 2 ? "second" : "third") +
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

// The value of an argument text over the set; none when it does not evaluate.
std::optional<double> argumentValue(const SymbolSet& set, const std::string& text) {
  if (text.empty()) return std::nullopt;
  Outcome o = set.evaluate(text, {});
  if (!o.ok) return std::nullopt;
  return o.value;
}

std::vector<TableUse> ModelCheck::tableUses(const SymbolSet& set) const {
  std::vector<TableUse> found;
  for (const ModelLine& m : lines_)
    for (const NameUse& u : m.text.uses) {
      if (!u.call || upper(u.name) != "FREQTAB") continue;
      std::size_t open = u.at + u.name.size();
      auto args = callArguments(m.text.expression, open);
      if (args.empty() || args.size() > 2) continue;
      std::optional<double> n = argumentValue(set, args[0].first);
      std::optional<double> c = args.size() == 2 ? argumentValue(set, args[1].first) : 1.0;
      // What the library can take as a table and a column; a NaN is neither.
      auto usable = [](const std::optional<double>& v) { return v && *v >= 0 && *v <= 1e9; };
      if (!usable(n) || !usable(c)) continue;
      std::size_t close = args.back().second + args.back().first.size();
      found.push_back({m.line.number, u.column, static_cast<int>(*n), static_cast<int>(*c),
                       m.text.expression.substr(u.at, close + 1 - u.at)});
    }
  return found;
}

void ModelCheck::checkTable(const SymbolSet& set, int n, const std::vector<TableUse>& uses) {
  TableFile t = readTableFile(tableFileName(path_, n));
  const TableUse& first = uses.front();
  if (!t.exists) {
    add(first.line, first.column, Severity::Warning, "table-missing",
        first.call + " reads the table file " + inQuotes(t.path) +
            ", which cannot be read: its values are 0");
    return;
  }
  // The first row of another width refuses the table; the rows after it add nothing.
  std::size_t width = t.rows.empty() ? 0 : t.rows.front().tokens.size();
  for (const TableRow& row : t.rows)
    if (row.tokens.size() != width) {
      findings_.push_back({t.path, row.line, row.tokens.front().column, Severity::Error,
                           "table-row", "the row has " + std::to_string(row.tokens.size()) +
                               " numbers and the first row " + std::to_string(width) +
                               ": the whole table is refused"});
      break;
    }
  for (const TableRow& row : t.rows)
    if (auto f = parseNumber(row.tokens.front().text)) tableRows_.push_back(*f);
  for (const TableRow& row : t.rows)
    for (const TableToken& token : row.tokens)
      if (!parseNumber(token.text)) {
        findings_.push_back({t.path, row.line, token.column, Severity::Warning, "table-text",
                             "the line is not numbers (" + inQuotes(token.text) +
                                 "): a header or comment line is read as a row of zeros"});
        break;
      }
  // The library reads the table at the frequency of the check, or its first row.
  double f = frequency_ ? *frequency_ : 0.0;
  if (!frequency_ && !t.rows.empty())
    f = parseNumber(t.rows.front().tokens.front().text).value_or(0.0);
  useFrequency(f);
  int columns = t.rows.empty() ? 0 : static_cast<int>(t.rows.front().tokens.size()) - 1;
  std::set<int> asked;
  for (const TableUse& u : uses) {
    if (!asked.insert(u.valueColumn).second) continue;
    Outcome o = set.evaluate("FREQTAB(" + std::to_string(n) + "," + std::to_string(u.valueColumn) + ")", {});
    if (o.problem.code == 0) continue;
    if (u.valueColumn > columns && columns > 0)
      add(u.line, u.column, Severity::Error, "table-columns",
          u.call + " asks for column " + std::to_string(u.valueColumn) + ", but " +
              inQuotes(t.path) + " has " + std::to_string(columns) +
              (columns == 1 ? " column" : " columns") + " after the frequency");
    else {
      Problem named = o.problem;
      named.file.clear();  // the message names it already
      add(u.line, u.column, Severity::Error, "table-refused",
          u.call + ": " + inQuotes(t.path) + " is refused: " + describe(named));
    }
  }
}

void ModelCheck::checkTables(const SymbolSet& set) {
  std::map<int, std::vector<TableUse>> byTable;
  for (TableUse& u : tableUses(set)) byTable[u.table].push_back(std::move(u));
  for (const auto& [n, uses] : byTable) tableFirstUse_.emplace(n, uses.front());
  for (const auto& [n, uses] : byTable) checkTable(set, n, uses);
  applyFrequency(frequency_);
}

std::vector<std::optional<double>> ModelCheck::runFrequencies() const {
  const CheckFrequencies& f = frequencies_;
  if (f.at) return {f.at};
  std::vector<std::optional<double>> all;
  if (f.from && f.to) {
    for (double x : sweepFrequencies(*f.from, *f.to, std::max(f.points, 1), false)) all.push_back(x);
    return all;
  }
  std::vector<double> rows = tableRows_;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (double x : rows) all.push_back(x);
  if (all.empty()) all.push_back(std::nullopt);
  return all;
}

// What the text hides and what a run finds; the warning of a table read on
// a line whose table is told of already (a file that cannot be read, say) is
// not told again.
void ModelCheck::checkRun(const SymbolSet& set) {
  std::vector<CheckedLine> lines;
  for (const ModelLine& m : lines_) lines.push_back({m.line.number, m.line.text, m.text, m.kept});
  std::set<int> told;
  for (const Finding& f : findings_)
    if (f.file == path_ && f.kind.rfind("table-", 0) == 0) told.insert(f.line);
  std::vector<std::optional<double>> frequencies = runFrequencies();
  for (Finding& f : textFindings(path_, set, lines)) findings_.push_back(std::move(f));
  for (Finding& f : runFindings(path_, set, lines, frequencies))
    if (f.kind != "table-warning" || !told.count(f.line)) findings_.push_back(std::move(f));
  checkTableRanges(set, frequencies);
  checkRead(frequencies);
  applyFrequency(frequency_);
}

// A frequency past a table's first or last row reads that row's values: the
// table holds them, and says nothing.
void ModelCheck::checkTableRanges(const SymbolSet& set,
                                  const std::vector<std::optional<double>>& frequencies) {
  for (const auto& [n, use] : tableFirstUse_) {
    std::optional<std::pair<double, double>> range = set.tableRange(n);
    if (!range) continue;  // a table that cannot be read is told of already
    auto [first, last] = *range;
    std::optional<double> firstOutside;
    int outside = 0;
    for (const std::optional<double>& f : frequencies) {
      double x = f.value_or(0.0);
      if (x >= first && x <= last) continue;
      if (outside++ == 0) firstOutside = f;
    }
    if (outside == 0) continue;
    std::string more = outside > 1 ? " and " + std::to_string(outside - 1) + " more " +
                                         (outside == 2 ? "frequency" : "frequencies") + " of the " +
                                         std::to_string(frequencies.size()) + " checked"
                                   : "";
    add(use.line, use.column, Severity::Warning, "table-range",
        use.call + " reads " + inQuotes(tableFileName(path_, n)) + " outside its rows (" +
            formatNumber(first) + " to " + formatNumber(last) + ") " + atFrequency(firstOutside) +
            more + ": the table holds the values of its end rows there, and says nothing");
  }
}

// What the read of the file met that the rest of check does not tell: a
// line kept without a value where the file was read (a run at that
// frequency tells it as a failure, and a line that only uses such a line
// follows from it), and a warning the read left that no other finding
// names.
void ModelCheck::checkRead(const std::vector<std::optional<double>>& frequencies) {
  std::set<int> failing;  // lines a run found failing
  std::set<int> tables;   // lines a table finding names
  for (const Finding& f : findings_) {
    if (f.file != path_) continue;
    if (f.kind == "recalculation") failing.insert(f.line);
    if (f.kind.rfind("table-", 0) == 0) tables.insert(f.line);
  }
  bool readIsChecked = std::any_of(frequencies.begin(), frequencies.end(), [this](const auto& f) {
    return f.value_or(0.0) == frequency_.value_or(0.0);
  });
  for (const ModelLine& m : lines_) {
    if (!m.noValue || failing.count(m.line.number)) continue;
    if (m.reason.code == 7 && !m.missing.empty()) continue;  // it follows from the line it uses
    int column = m.reason.offset >= 0 ? m.reason.offset + 1 : m.text.nameColumn;
    std::string reason = describe(m.reason);
    add(m.line.number, column, readIsChecked ? Severity::Warning : Severity::Info, "kept",
        inQuotes(m.text.name) + " has no value " + atFrequency(frequency_) +
            ", where the file is read: " + reason +
            "; the line is kept, and computed where it evaluates");
  }
  for (const ReadLine& r : readWarnings_) {
    if (r.warning == 20) continue;  // the unknown function is told where it is called
    if (r.warning >= 101 && r.warning <= 109 && tables.count(r.line)) continue;
    const ModelLine* m = nullptr;
    for (const ModelLine& l : lines_)
      if (l.line.number == r.line) m = &l;
    bool table = r.warning >= 101 && r.warning <= 109;
    Problem p = problemOfCode(r.warning, r.name, table ? r.warningText : "");
    add(r.line, m ? m->text.nameColumn : 1, Severity::Warning, "read-warning",
        "reading the line " + atFrequency(frequency_) + ": " + describe(p));
  }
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

}  // namespace

std::vector<Finding> checkModelFile(const std::string& path, const std::optional<double>& frequency) {
  CheckFrequencies f;
  f.at = frequency;
  return ModelCheck(path, f).run();
}

std::vector<Finding> checkModelFile(const std::string& path, const CheckFrequencies& frequencies) {
  return ModelCheck(path, frequencies).run();
}

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream&) {
  std::vector<Finding> all;
  for (const std::string& file : options.files) {
    std::vector<Finding> found = checkModelFile(file, options.frequencies);
    all.insert(all.end(), found.begin(), found.end());
  }
  if (options.json)
    out << findingsJson(all);
  else
    for (const Finding& f : all) out << findingLine(f) << '\n';
  bool clean = std::none_of(all.begin(), all.end(),
                            [](const Finding& f) { return f.severity != Severity::Info; });
  return clean ? kExitOk : kExitFailed;
}

}  // namespace rfsym::tool
