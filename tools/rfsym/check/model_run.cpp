// What a run of the model finds at each frequency it is checked at.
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

}  // namespace rfsym::tool::checking
