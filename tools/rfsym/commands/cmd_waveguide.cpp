// rfsym waveguide: the standard waveguides the library picks for a frequency.
#include <ostream>

#include "commands/commands.h"
#include "rfdata/rfdata.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

std::string bandText(double low, double high) {
  return "standard size, band " + formatNumber(low) + " to " + formatNumber(high) + " GHz";
}

// The band of the standard size the library's tables choose for f, or the
// note that the size comes from the cutoff formula.
std::string note(bool (*band)(double, double&, double&), double f) {
  double low = 0, high = 0;
  return band(f, low, high) ? bandText(low, high) : "by formula, no standard size";
}

// The band as JSON: {"low": .., "high": ..} for a standard size, else null.
std::string bandJson(bool (*band)(double, double&, double&), double f) {
  double low = 0, high = 0;
  if (!band(f, low, high)) return "null";
  return "{\"low\": " + jsonNumber(low) + ", \"high\": " + jsonNumber(high) + "}";
}

// The value of the built-in name at frequency f.
double builtin(const SymbolSet& set, const std::string& name, double f) {
  Outcome o = set.evaluate(name + "(f)", {Parameter{"f", f}});
  if (!o.ok) throw ToolError(name + " at " + formatNumber(f) + " GHz: " + describe(o.problem));
  return o.value;
}

}  // namespace

int runWaveguide(const WaveguideOptions& options, std::ostream& out, std::ostream&) {
  double f = options.frequency;
  if (!(f > 0)) throw ToolError("the frequency must be above 0 GHz", kExitUsage);
  noFrequency();
  SymbolSet set = SymbolSet::scratch();
  double a = builtin(set, "A_RECT", f), b = builtin(set, "B_RECT", f);
  double r = builtin(set, "R_CIRC", f);
  if (options.format == "json") {
    out << "{\"frequency\": " << jsonNumber(f) << ", \"unit\": \"GHz\", \"size_unit\": \"mm\",\n"
        << "  \"rectangular\": {\"a\": " << jsonNumber(a) << ", \"b\": " << jsonNumber(b)
        << ", \"band\": " << bandJson(rfdata::rectBand, f) << "},\n"
        << "  \"circular\": {\"r\": " << jsonNumber(r) << ", \"band\": " << bandJson(rfdata::circBand, f)
        << "}}\n";
    return kExitOk;
  }
  Table table;
  table.addColumn(formatNumber(f) + " GHz", Table::Align::Left);
  table.addColumn("inner size (mm)", Table::Align::Left);
  table.addColumn("", Table::Align::Left);
  table.addRow({"rectangular", "a = " + formatNumber(a) + ", b = " + formatNumber(b), note(rfdata::rectBand, f)});
  table.addRow({"circular", "r = " + formatNumber(r), note(rfdata::circBand, f)});
  table.print(out);
  return kExitOk;
}

}  // namespace rfsym::tool
