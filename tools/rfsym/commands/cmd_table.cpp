// rfsym table import: a frequency table (NAME.frN) made from columns of a
// CSV file.  Only what the library's table reader reads back as the very
// numbers is written: a frequency column that rises strictly, from 0 up,
// finite numbers, no heading; the file is checked through the library
// before it replaces the output and once more after.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <ostream>

#include "commands/commands.h"
#include "commands/common.h"
#include "io/io.h"
#include "messages/messages.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

struct TableImportOptions {
  std::string input;
  std::string freqColumn = "1";
  std::string columns;
  std::string scale;
  std::string output;
  std::string format = "text";  // text, json or csv
};

// The fields of one CSV line: separated by commas, a field in double quotes
// may hold commas and "" for a quote.  Blanks around a field go.  False for
// a quote that is not closed on the line.
bool splitCsvLine(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && trim(field).empty()) {
      quoted = wasQuoted = true;
      field.clear();
    } else if (c == ',') {
      fields.push_back(wasQuoted ? field : trim(field));
      field.clear();
      wasQuoted = false;
    } else {
      field.push_back(c);
    }
  }
  if (quoted) return false;
  fields.push_back(wasQuoted ? field : trim(field));
  return true;
}

// What --scale makes of a frequency: a unit name divides hertz by its size,
// a number multiplies.
struct Scale {
  double factor = 1.0;
  bool divide = false;
  double apply(double f) const { return divide ? f / factor : f * factor; }
};

Scale scaleOf(const std::string& text) {
  Scale s;
  if (text.empty()) return s;
  static const std::pair<const char*, double> kUnits[] = {
      {"Hz", 1.0}, {"kHz", 1e3}, {"MHz", 1e6}, {"GHz", 1e9}, {"THz", 1e12}};
  for (const auto& [name, size] : kUnits)
    if (text == name) return {size, true};
  std::optional<double> v = parseNumber(text);
  if (!v || !(*v > 0))
    throw ToolError("--scale '" + printable(text) + "' is neither Hz, kHz, MHz, GHz, THz nor a positive number",
                    kExitUsage);
  s.factor = *v;
  return s;
}

int columnNumber(const std::string& text, const char* what) {
  std::optional<int> v = parseInt(trim(text));
  if (!v || *v < 1) throw ToolError(std::string(what) + " '" + printable(text) + "' is not a column number (1 is the first)",
                                    kExitUsage);
  return *v;
}

// The table the CSV file gives: one frequency and the chosen values a row.
struct Imported {
  std::vector<std::string> headings;   // of the frequency and the value columns; empty without a heading line
  std::vector<double> frequencies;
  std::size_t width = 0;                  // values a row
  std::vector<double> values;             // row after row, each in --cols order
  double value(std::size_t row, std::size_t column) const { return values[row * width + column]; }
};

// A line of the CSV file that cannot become a row, with its place.
struct LineRefused {
  Place place;
  std::string why;
};

Imported readCsv(const TableImportOptions& o, int freqColumn, const std::vector<int>& columns,
                 const Scale& scale) {
  std::string bytes = readWholeFile(o.input);
  Imported t;
  t.width = columns.size();
  std::vector<std::string> fields;
  std::vector<std::optional<double>> numbers;
  std::vector<int> wanted{freqColumn};
  wanted.insert(wanted.end(), columns.begin(), columns.end());
  int lineNumber = 0, previousLine = 0;
  bool first = true;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const Place place{o.input, lineNumber, 1};
    auto refuse = [&](const std::string& why) { throw LineRefused{place, why}; };
    if (trim(line).empty()) continue;
    if (!splitCsvLine(line, fields)) refuse("a quote is not closed on this line");
    numbers.clear();
    for (int c : wanted) {
      if (static_cast<std::size_t>(c) > fields.size())
        refuse("the line has " + std::to_string(fields.size()) + " fields and no column " + std::to_string(c));
      numbers.push_back(parseNumber(fields[static_cast<std::size_t>(c) - 1]));
    }
    bool allNumbers = true;
    for (const auto& n : numbers) allNumbers = allNumbers && n.has_value();
    if (first && !allNumbers) {  // the heading line
      first = false;
      for (int c : wanted) t.headings.push_back(fields[static_cast<std::size_t>(c) - 1]);
      continue;
    }
    first = false;
    for (std::size_t i = 0; i < numbers.size(); ++i)
      if (!numbers[i])
        refuse("column " + std::to_string(wanted[i]) + " '" + printable(fields[static_cast<std::size_t>(wanted[i]) - 1]) +
               "' is not a finite number");
    double f = scale.apply(*numbers[0]);
    if (!std::isfinite(f)) refuse("the frequency " + formatNumber(*numbers[0]) + " is out of range once scaled");
    if (f < 0) refuse("the frequency " + formatNumber(f) + " is negative");
    if (!t.frequencies.empty() && f == t.frequencies.back())
      refuse("the frequency " + formatNumber(f) + " repeats line " + std::to_string(previousLine));
    if (!t.frequencies.empty() && f < t.frequencies.back())
      refuse("the frequency " + formatNumber(f) + " is below " + formatNumber(t.frequencies.back()) + " of line " +
             std::to_string(previousLine) + "; the rows must be in rising frequency");
    t.frequencies.push_back(f);
    for (std::size_t i = 1; i < numbers.size(); ++i) t.values.push_back(*numbers[i]);
    previousLine = lineNumber;
  }
  if (t.frequencies.empty()) throw ToolError(printable(o.input) + " holds no row of numbers");
  return t;
}

// The table file's bytes: one row a line, the numbers as the shortest texts
// that read back exactly, separated by one space.
std::string tableBytes(const Imported& t) {
  std::string out;
  for (std::size_t r = 0; r < t.frequencies.size(); ++r) {
    out += exactNumber(t.frequencies[r]);
    for (std::size_t c = 0; c < t.width; ++c) out.append(" ").append(exactNumber(t.value(r, c)));
    out += '\n';
  }
  return out;
}

// The table number of NAME.frN; a usage error for another name.
int tableNumberOf(const std::string& path) {
  std::size_t mark = path.rfind(".fr");
  std::size_t slash = path.find_last_of("/\\:");
  if (mark == std::string::npos || (slash != std::string::npos && mark < slash) || mark + 3 == path.size())
    throw ToolError("-o '" + printable(path) + "' must be named NAME.frN, as FREQTAB finds table N", kExitUsage);
  std::optional<int> n = parseInt(std::string_view(path).substr(mark + 3));
  if (!n || *n < 0 || path.find_first_not_of("0123456789", mark + 3) != std::string::npos)
    throw ToolError("-o '" + printable(path) + "' must be named NAME.frN, as FREQTAB finds table N", kExitUsage);
  return *n;
}

// Reads the table at path (NAME.frN) back through the library: a set bound
// to NAME with an extension of its own, which no file has, finds the table
// as FREQTAB(N) would.  Every value at its row's frequency must be the
// number written.
void requireReadsBack(const std::string& path, int n, const Imported& t, const std::string& shownAs) {
  std::string setName = path.substr(0, path.rfind(".fr")) + ".readback-" + std::to_string(::getpid());
  if (::access(setName.c_str(), F_OK) == 0)
    throw ToolError("cannot check " + printable(shownAs) + ": " + printable(setName) + " is in the way");
  SymbolSet set = SymbolSet::open(setName);
  std::optional<std::pair<double, double>> range = set.tableRange(n);
  if (!range || range->first != t.frequencies.front() || range->second != t.frequencies.back())
    throw ToolError("the library does not read " + printable(shownAs) + " back as written");
  std::optional<double> before = frequencyInForce();
  std::vector<std::string> lookups;  // FREQTAB(n,c) for each column, made once
  for (std::size_t c = 0; c < t.width; ++c)
    lookups.push_back("FREQTAB(" + std::to_string(n) + "," + std::to_string(c + 1) + ")");
  for (std::size_t r = 0; r < t.frequencies.size(); ++r) {
    useFrequency(t.frequencies[r]);
    for (std::size_t c = 0; c < t.width; ++c) {
      Outcome o = set.evaluate(lookups[c], {});
      if (!o.ok || o.problem.code != 0 || o.value != t.value(r, c)) {
        if (before) useFrequency(*before); else noFrequency();
        throw ToolError("the library reads row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                        " of " + printable(shownAs) + " as " + formatNumber(o.value) + ", not " +
                        formatNumber(t.value(r, c)));
      }
    }
  }
  if (before) useFrequency(*before); else noFrequency();
}

void writeAnswer(std::ostream& out, const TableImportOptions& o, const Imported& t) {
  const std::size_t columns = t.width;
  if (o.format == "json") {
    out << "{\"file\": " << jsonName(o.output) << ", \"source\": " << jsonName(o.input)
        << ", \"rows\": " << t.frequencies.size() << ", \"columns\": " << columns
        << ", \"headings\": " << jsonNames(t.headings) << ", \"first\": " << jsonNumber(t.frequencies.front(), 17)
        << ", \"last\": " << jsonNumber(t.frequencies.back(), 17) << "}\n";
  } else if (o.format == "csv") {
    out << "file,source,rows,columns,first,last\n"
        << csvField(o.output) << ',' << csvField(o.input) << ',' << t.frequencies.size() << ',' << columns << ','
        << exactNumber(t.frequencies.front()) << ',' << exactNumber(t.frequencies.back()) << '\n';
  } else {
    out << "wrote " << printable(o.output) << ": " << t.frequencies.size() << " rows, " << columns
        << (columns == 1 ? " column" : " columns") << ", from " << formatNumber(t.frequencies.front()) << " to "
        << formatNumber(t.frequencies.back()) << '\n';
  }
}

int runTableImport(const TableImportOptions& o, std::ostream& out, std::ostream& err) {
  int freqColumn = columnNumber(o.freqColumn, "--freq-col");
  std::vector<int> columns;
  for (const std::string& c : splitList(o.columns)) {
    int n = columnNumber(c, "--cols");
    if (n == freqColumn) throw ToolError("--cols names the frequency column " + std::to_string(n), kExitUsage);
    columns.push_back(n);
  }
  if (columns.empty()) throw ToolError("--cols names no column", kExitUsage);
  Scale scale = scaleOf(o.scale);
  int n = tableNumberOf(o.output);
  requireWritableTarget(o.output);
  Imported t;
  try {
    t = readCsv(o, freqColumn, columns, scale);
  } catch (const LineRefused& r) {
    message(err, Level::Error, r.why + "; " + printable(o.output) + " was not written", r.place);
    return kExitFailed;
  }
  std::string bytes = tableBytes(t);
  ScratchDir scratch;
  std::string trial = (scratch.path() / ("t.fr" + std::to_string(n))).string();
  saveFile(trial, bytes);
  requireReadsBack(trial, n, t, o.output);
  saveFile(o.output, bytes);
  requireReadsBack(o.output, n, t, o.output);
  writeAnswer(out, o, t);
  return kExitOk;
}

}  // namespace

AddedCommand addTableImport(CLI::App& app) {
  auto o = std::make_shared<TableImportOptions>();
  CLI::App* table = app.add_subcommand("table", "Make frequency tables from CSV files");
  table->require_subcommand(1);
  CLI::App* c = table->add_subcommand("import", "Make a frequency table from columns of a CSV file");
  c->add_option("CSV", o->input, "the CSV file (a heading line first is allowed)")->type_name("")->required();
  c->add_option("--freq-col", o->freqColumn, "the column of the frequencies (1 is the first)")
      ->type_name("N")
      ->capture_default_str();
  c->add_option("--cols", o->columns, "the value columns, in the table's order")->type_name("N,M,...")->required();
  c->add_option("--scale", o->scale,
                "the frequencies are in Hz and written in this unit (Hz, kHz, MHz, GHz, THz), or multiplied by this number")
      ->type_name("UNIT");
  c->add_option("-o,--output", o->output, "the table file, NAME.frN")->type_name("FILE")->required();
  c->add_option("--format", o->format, "how the answer is written")
      ->type_name("text|json|csv")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json", "csv"}));
  return {c, [o] { return runTableImport(*o, std::cout, std::cerr); }};
}

}  // namespace rfsym::tool
