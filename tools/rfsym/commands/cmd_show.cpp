// rfsym show: the set as the library holds it, and the lines it dropped.
#include <ostream>

#include "commands/commands.h"
#include "commands/common.h"
#include "explain/explain.h"
#include "io/io.h"
#include "messages/messages.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

// The stored expression split at its first ";" into expression and comment.
std::pair<std::string, std::string> splitComment(const std::string& stored) {
  std::size_t semicolon = stored.find(';');
  if (semicolon == std::string::npos) return {stored, {}};
  return {stored.substr(0, semicolon), trim(stored.substr(semicolon + 1))};
}

}  // namespace

void printSymbolTable(std::ostream& out, const SymbolSet& set, int notComputed) {
  Table table;
  table.addColumn("#", Table::Align::Right);
  table.addColumn("name", Table::Align::Left);
  table.addColumn("value", Table::Align::Right);
  table.addColumn("expression", Table::Align::Left);
  table.addColumn("comment", Table::Align::Left);
  std::vector<Symbol> symbols = set.symbols();
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    auto [expression, comment] = splitComment(symbols[i].expression);
    bool computed = notComputed < 0 || i < static_cast<std::size_t>(notComputed);
    table.addRow({std::to_string(i), symbols[i].name, computed ? formatNumber(symbols[i].value) : "-",
                  expression, comment});
  }
  table.print(out, "  ");
}

std::string symbolsJson(const SymbolSet& set, int notComputed, const std::string& why) {
  std::vector<Symbol> symbols = set.symbols();
  std::string json = "[";
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    auto [expression, comment] = splitComment(symbols[i].expression);
    bool computed = notComputed < 0 || i < static_cast<std::size_t>(notComputed);
    json += (i ? ",\n    " : "\n    ") + std::string("{\"position\": ") + std::to_string(i) +
            ", \"name\": " + jsonName(symbols[i].name) + ", " +
            jsonValueFields(symbols[i].value, computed ? "" : "not computed: " + why) +
            ", \"expression\": " + jsonString(expression) + ", \"comment\": " + jsonString(comment) + "}";
  }
  return json + (symbols.empty() ? "]" : "\n  ]");
}

namespace {

std::string droppedJson(const std::vector<DroppedLine>& dropped) {
  std::string json = "[";
  for (std::size_t i = 0; i < dropped.size(); ++i)
    json += (i ? ",\n    " : "\n    ") + std::string("{\"line\": ") +
            std::to_string(dropped[i].line.number) + ", \"text\": " + jsonString(dropped[i].line.text) +
            ", \"reason\": " + jsonString(describe(dropped[i].reason)) + "}";
  return json + (dropped.empty() ? "]" : "\n  ]");
}

void printDropped(std::ostream& out, const std::vector<DroppedLine>& dropped) {
  bool one = dropped.size() == 1;
  out << '\n' << dropped.size() << (one ? " line of the file did not become a symbol:\n"
                                         : " lines of the file did not become symbols:\n");
  Table table;
  table.addColumn("line", Table::Align::Right);
  table.addColumn("text", Table::Align::Left);
  table.addColumn("reason", Table::Align::Left);
  for (const DroppedLine& d : dropped)
    table.addRow({std::to_string(d.line.number), d.line.text, describe(d.reason)});
  table.print(out, "  ");
}

}  // namespace

std::string unitCodesText(const std::vector<int>& codes) {
  std::string text;
  for (int c : codes) text += (text.empty() ? "" : " ") + std::to_string(c);
  return text;
}

int runShow(const ShowOptions& options, std::ostream& out, std::ostream& err) {
  applyFrequency(options.frequency);
  requireReadableSize(options.file);  // before the library reads it all
  SymbolSet set = openExisting(options.file);
  std::vector<FileLine> lines = readSymbolFileLines(options.file);
  int n = set.count();
  bool json = options.format == "json";
  if (!json) {
    out << printable(options.file) << ": " << n << (n == 1 ? " symbol" : " symbols") << ", unit codes "
        << unitCodesText(set.units());
    if (options.frequency) out << ", at FREQ " << formatNumber(*options.frequency);
    out << '\n';
  }
  Outcome check = set.recalculate();  // the values stay; what it reports matters
  auto told = [&check](const ReadLine& r) {  // told below, with its place
    return r.warning == check.problem.code && r.name == check.problem.symbol;
  };
  bool met = reportRead(err, set, options.file, options.strict, false, told);  // the dropped: below
  bool failed = options.strict && (check.problem.code != 0 || met);
  PlacedProblem at = placeOfSymbol(check.problem, lines);
  std::string where = check.ok ? at.where : "the set does not recalculate " + atFrequency(options.frequency);
  if (!check.ok && !at.where.empty()) where += ", at " + at.where;
  reportProblem(err, failed, check.problem, where, at.text, at.offset, {options.file, at.line, at.column});
  int notComputed = firstNotComputed(set, check);
  std::string why = notComputed >= 0 ? failureText(set, check.problem, lines, options.frequency) : "";
  if (!json && n > 0) printSymbolTable(out, set, notComputed);
  if (!json && notComputed >= 0) out << "  - : not computed, since " << why << '\n';
  // A value computed without an error that is no number: told where it arises.
  std::vector<int> shown;
  for (int i = 0; i < (notComputed < 0 ? n : notComputed); ++i) shown.push_back(i);
  std::vector<double> values = set.values();
  std::vector<Symbol> symbols = set.symbols();
  for (int k : whereNotFiniteArises(directUses(set), shown, values)) {
    int p = shown[static_cast<std::size_t>(k)];
    Problem named;
    named.symbol = symbols[static_cast<std::size_t>(p)].name;
    PlacedProblem place = placeOfSymbol(named, lines);
    reportProblem(err, options.strict,
                  toolProblem("the value is " + notFiniteText(values[static_cast<std::size_t>(p)]) + " " +
                              atFrequency(options.frequency) + ", and the library gave no error"),
                  place.where, {}, -1, {options.file, place.line, 1});
    failed = failed || options.strict;
  }
  std::vector<DroppedLine> dropped = explainDroppedLines(set, lines);
  if (json) {
    std::vector<int> units = set.units();
    std::string codes = "[";
    for (std::size_t i = 0; i < units.size(); ++i) codes += (i ? ", " : "") + std::to_string(units[i]);
    out << "{\"file\": " << jsonName(options.file) << ", \"frequency\": "
        << (options.frequency ? jsonNumber(*options.frequency) : "null") << ", \"unit_codes\": " << codes
        << "],\n  \"symbols\": " << symbolsJson(set, notComputed, why)
        << ",\n  \"dropped\": " << droppedJson(dropped) << "}\n";
  } else if (!dropped.empty()) {
    printDropped(out, dropped);
  }
  // Lines the library dropped are a failure of the file, even though it opens.
  return failed || !dropped.empty() ? kExitFailed : kExitOk;
}

}  // namespace rfsym::tool
