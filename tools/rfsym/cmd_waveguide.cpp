// rfsym waveguide: the standard waveguides the library picks for a frequency.
#include <ostream>

#include "commands.h"
#include "text.h"

namespace rfsym::tool {

namespace {

// The recommended operating band (GHz) of each standard size the library
// knows, keyed by its dimensions (mm): a size the library gives that is not
// here comes from the cutoff formula.
struct RectBand {
  double low, high, a, b;
};
struct CircBand {
  double low, high, r;
};

constexpr RectBand kRectBands[] = {
    {0.32, 0.49, 584.2, 292.1},   {0.35, 0.53, 533.4, 266.7},   {0.41, 0.62, 457.2, 228.6},
    {0.49, 0.75, 381, 190.5},     {0.64, 0.98, 292.1, 146.05},  {0.76, 1.15, 247.65, 123.82},
    {0.96, 1.46, 195.58, 97.79},  {1.14, 1.73, 165.1, 82.55},   {1.45, 2.2, 129.54, 64.77},
    {1.72, 2.61, 109.22, 54.61},  {2.17, 3.3, 86.36, 43.18},    {2.6, 3.95, 72.14, 34.04},
    {3.22, 4.9, 58.17, 29.083},   {3.94, 5.99, 47.55, 22.149},  {4.64, 7.05, 40.39, 20.193},
    {5.38, 8.17, 34.82, 15.799},  {6.57, 9.99, 28.499, 12.624}, {8.2, 12.5, 22.86, 10.16},
    {9.84, 15, 19.05, 9.525},     {11.9, 18, 15.799, 7.898},    {14.5, 22, 12.954, 6.477},
    {17.6, 26.7, 10.668, 4.318},  {21.7, 33, 8.636, 4.318},     {26.4, 40, 7.112, 3.556},
    {32.9, 50.1, 5.69, 2.845},    {39.2, 59.6, 4.775, 2.388},   {49.8, 75.8, 3.759, 1.88},
    {60.5, 91.9, 3.099, 1.549},   {73.8, 112, 2.54, 1.27},      {92.2, 140, 2.032, 1.016},
    {114, 173, 1.651, 0.826},     {145, 220, 1.295, 0.648},     {172, 261, 1.092, 0.546},
    {217, 330, 0.864, 0.432},
};

constexpr CircBand kCircBands[] = {
    {0.312, 0.427, 323.9}, {0.365, 0.5, 276.7},   {0.427, 0.586, 236.4}, {0.5, 0.686, 201.9},
    {0.586, 0.803, 172.5}, {0.686, 0.939, 147.39}, {0.803, 1.1, 129.92}, {0.939, 1.29, 107.57},
    {1.1, 1.51, 91.88},    {1.29, 1.76, 75.5},     {1.51, 2.07, 67.05},  {1.76, 2.42, 57.29},
    {2.07, 2.83, 48.93},   {2.42, 3.31, 41.81},    {2.83, 3.88, 35.71},  {3.31, 4.54, 30.52},
    {3.89, 5.32, 25.99},   {4.54, 6.23, 22.22},    {5.3, 7.27, 19.05},   {6.21, 8.51, 16.72},
    {7.27, 9.97, 13.894},  {8.49, 11.6, 11.912},   {9.97, 13.7, 10.122}, {11.6, 15.9, 8.737},
    {13.4, 18.4, 7.544},   {15.9, 21.8, 6.35},     {18.2, 24.9, 5.563},  {21.2, 29.1, 4.762},
    {24.3, 33.2, 4.165},   {28.3, 38.3, 3.563},    {31.8, 43.6, 3.175},  {36.4, 49.8, 2.781},
    {42.4, 58.1, 2.387},   {46.3, 63.5, 2.184},    {56.6, 77.5, 1.79},   {63.5, 87.2, 1.583},
    {72.7, 99.7, 1.384},   {84.6, 116, 1.194},
};

std::string bandText(double low, double high) {
  return "standard size, band " + formatNumber(low) + " to " + formatNumber(high) + " GHz";
}

const char* const kByFormula = "by formula, no standard size";

std::string rectNote(double a, double b) {
  for (const RectBand& r : kRectBands)
    if (r.a == a && r.b == b) return bandText(r.low, r.high);
  return kByFormula;
}

std::string circNote(double radius) {
  for (const CircBand& c : kCircBands)
    if (c.r == radius) return bandText(c.low, c.high);
  return kByFormula;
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
  Table table;
  table.addColumn(formatNumber(f) + " GHz", Table::Align::Left);
  table.addColumn("inner size (mm)", Table::Align::Left);
  table.addColumn("", Table::Align::Left);
  table.addRow({"rectangular", "a = " + formatNumber(a) + ", b = " + formatNumber(b), rectNote(a, b)});
  table.addRow({"circular", "r = " + formatNumber(r), circNote(r)});
  table.print(out);
  return kExitOk;
}

}  // namespace rfsym::tool
