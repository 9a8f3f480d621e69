// The frequency tables a model reads: each file read as the library reads
// it, with the place of every token kept, and the calls that read it.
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
#include <fstream>

namespace rfsym::tool::checking {

namespace {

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

// The value of an argument text over the set; none when it does not evaluate.
std::optional<double> argumentValue(const SymbolSet& set, const std::string& text) {
  if (text.empty()) return std::nullopt;
  Outcome o = set.evaluate(text, {});
  if (!o.ok) return std::nullopt;
  return o.value;
}

}  // namespace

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

}  // namespace rfsym::tool::checking
