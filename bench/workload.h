// Generated work for the scaling benchmarks: symbol sets as files, frequency
// tables, and the host's frequency.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rfsym::bench {

// One temporary directory for the whole run, removed at exit.
const std::string& workDirectory();

// Definition i of a chain of symbols s0, s1, ...: a number for the first
// three, then an expression over one to three earlier symbols (near ones
// and the first 64).  With freqEvery > 0, every freqEvery-th definition uses
// FREQ() as well.  Returns name and expression.
std::pair<std::string, std::string> chainDefinition(std::size_t i, std::size_t freqEvery = 0);

// The values that a recalculation of the first n chain definitions gives at
// the frequency f, computed here without the library.
std::vector<double> chainValues(std::size_t n, std::size_t freqEvery, double f);

// A symbol file of n chain definitions after a header line, written once
// per (n, freqEvery) and reused.
std::string chainFile(std::size_t n, std::size_t freqEvery = 0);

// A model of n symbols of which a tenth depend on the frequency: 64
// parameters, then every tenth symbol uses FREQ(), a parameter and the
// frequency-dependent symbol ten before; the others use the symbol before
// them that does not depend on the frequency and a parameter.  Written once
// per n; the values at frequency f computed here without the library.
std::string sweepModelFile(std::size_t n);
std::vector<double> sweepModelValues(std::size_t n, double f);

// The set file of a frequency table of rows rows (an empty file beside
// table 0): frequency 1 + i/2 in row i, column 1 holding 2f+1, column 2 f*f.
std::string freqTableSet(std::size_t rows);
// The value of column 1 at frequency f inside the table's range.
inline double freqTableColumn1(double f) { return 2.0 * f + 1.0; }
// The frequency range of that table.
inline double freqTableFirst() { return 1.0; }
inline double freqTableLast(std::size_t rows) { return 1.0 + 0.5 * static_cast<double>(rows - 1); }

// A set opened from a file for the length of a scope.
class OpenSet {
 public:
  explicit OpenSet(const std::string& fileName);
  ~OpenSet();
  OpenSet(const OpenSet&) = delete;
  OpenSet& operator=(const OpenSet&) = delete;
  int index() const { return index_; }
  int count() const;
  // Whether the set holds expected.size() symbols whose values agree with
  // expected (checked at about two hundred positions, the last included).
  bool holds(const std::vector<double>& expected) const;

 private:
  int index_ = -1;
};

// a and b agree to 1e-12 relative.
bool agree(double a, double b);

// The host's frequency, read by the callback given to FreqFunction.
void setFrequency(double f);
void installFrequencyCallback();

}  // namespace rfsym::bench
