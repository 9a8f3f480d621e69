// Generators of symbol files and frequency tables.
#include "workload.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "rfsym.h"

namespace rfsym::bench {

namespace {

// The run's temporary directory and the files made in it.
struct WorkDirectory {
  std::string path;
  // File paths by number of symbols and freqEvery, so that benchmarks asking for the same chain
  // share one file.
  std::map<std::pair<std::size_t, std::size_t>, std::string> chains;
  std::map<std::size_t, std::string> tables;
  WorkDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rfsym-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~WorkDirectory() {
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The directory is made at first use and removed with its files when the program's static objects
// are destroyed.
WorkDirectory& work() {
  static WorkDirectory directory;
  return directory;
}

// The callback takes no argument, so the frequency reaches it through this variable.
double gFrequency = 0.0;
double hostFrequency() { return gFrequency; }

// A reproducible stream of pseudo-random numbers (Knuth's MMIX LCG).
std::uint64_t mix(std::uint64_t x) { return x * 6364136223846793005ULL + 1442695040888963407ULL; }

// An earlier symbol for definition i, as models use them: half of the time
// one of the eight before it, else one of the first 64 (the parameters a
// model starts with).
std::size_t earlier(std::size_t i, std::uint64_t& state) {
  state = mix(state);
  // The low bits of such a generator repeat after short periods, so only the high ones are used.
  // The lowest bit of r chooses the range, the rest the place in it.
  std::uint64_t r = state >> 33;
  std::size_t pick = static_cast<std::size_t>(r >> 1);
  // The result is always below i, and i must be at least 1. For i = 20 and pick = 13 it is 20 - 1
  // - 13 % 8 = 14.
  if (r & 1) return i - 1 - pick % (i < 8 ? i : 8);
  return pick % (i < 64 ? i : 64);
}

std::string sym(std::size_t i) { return "s" + std::to_string(i); }

// to_chars writes the shortest text that reads back as the same double, so the files lose no
// precision. It adds no terminating zero, hence the end pointer.
std::string number(double v) {
  char buffer[32];
  std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Buffered text may fail only when it is written out, so the stream is tested after the flush.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// The shape of chain definition i: its form, the symbols it uses and its
// constant.
struct ChainStep {
  enum Form { kNumber, kFrequency, kScaled, kMean, kClamp } form;
  std::size_t a = 0, b = 0, c = 0;
  double constant = 0.0;
};

// Depends on nothing but its arguments. chainDefinition and chainValues both start from it, so the
// text and the expected values describe the same chain.
ChainStep chainStep(std::size_t i, std::size_t freqEvery) {
  // The first three symbols are the constants 1.25, 2.25 and 3.25, which gives later definitions
  // something to refer to.
  if (i < 3) return {ChainStep::kNumber, 0, 0, 0, static_cast<double>(i + 1) + 0.25};
  std::uint64_t state = mix(i);
  // All three picks are drawn before the form is known, so freqEvery changes only the definitions
  // it selects and leaves the others as they were.
  std::size_t a = earlier(i, state), b = earlier(i, state), c = earlier(i, state);
  if (freqEvery && i % freqEvery == 0) return {ChainStep::kFrequency, a, 0, 0, 0.001};
  static constexpr ChainStep::Form forms[] = {ChainStep::kScaled, ChainStep::kMean,
                                              ChainStep::kClamp};
  ChainStep::Form form = forms[(state >> 40) % 3];
  // Definition 100 gets 100 % 97 + 0.5 = 3.5. Only the scaled form reads this constant.
  return {form, a, b, c, static_cast<double>(i % 97) + 0.5};
}

}  // namespace

const std::string& workDirectory() { return work().path; }

std::pair<std::string, std::string> chainDefinition(std::size_t i, std::size_t freqEvery) {
  ChainStep s = chainStep(i, freqEvery);
  std::string a = sym(s.a), b = sym(s.b), c = sym(s.c);
  switch (s.form) {
    case ChainStep::kNumber: return {sym(i), number(s.constant)};
    case ChainStep::kFrequency: return {sym(i), a + "*0.5+FREQ()*0.001"};
    case ChainStep::kScaled: return {sym(i), a + "*0.5+" + number(s.constant)};
    case ChainStep::kMean: return {sym(i), "(" + a + "+" + b + ")*0.25+2"};
    case ChainStep::kClamp: return {sym(i), "MAX(" + a + "," + b + ")*0.5-" + c + "*0.125+3"};
  }
  return {};
}

// Works out in C++ what chainDefinition writes as text, so a change to a form must be made in
// both. One pass is enough because each symbol refers only to earlier ones. With freqEvery 0, f
// has no effect.
std::vector<double> chainValues(std::size_t n, std::size_t freqEvery, double f) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    ChainStep s = chainStep(i, freqEvery);
    switch (s.form) {
      case ChainStep::kNumber: v[i] = s.constant; break;
      case ChainStep::kFrequency: v[i] = v[s.a] * 0.5 + f * 0.001; break;
      case ChainStep::kScaled: v[i] = v[s.a] * 0.5 + s.constant; break;
      case ChainStep::kMean: v[i] = (v[s.a] + v[s.b]) * 0.25 + 2; break;
      case ChainStep::kClamp: v[i] = std::max(v[s.a], v[s.b]) * 0.5 - v[s.c] * 0.125 + 3; break;
    }
  }
  return v;
}

std::string chainFile(std::size_t n, std::size_t freqEvery) {
  // A reference into the map: a new entry is empty, and the assignment below fills it for later
  // calls.
  std::string& path = work().chains[{n, freqEvery}];
  if (!path.empty()) return path;
  std::string text = ">  -1  -1  -1  -1  -1\n";
  for (std::size_t i = 0; i < n; ++i) {
    auto [name, expression] = chainDefinition(i, freqEvery);
    text += name + "=" + expression + "\n";
  }
  path = workDirectory() + "/chain" + std::to_string(n) + "_" + std::to_string(freqEvery) + ".sym";
  writeFile(path, text);
  return path;
}

namespace {

// The first 64 symbols are constants. After them 70, 80, 90 and so on use the frequency.
bool usesFrequency(std::size_t i) { return i >= 64 && i % 10 == 0; }

// The symbol before i that does not depend on the frequency.
std::size_t steadyBefore(std::size_t i) { return usesFrequency(i - 1) ? i - 2 : i - 1; }

}  // namespace

std::string sweepModelFile(std::size_t n) {
  static std::map<std::size_t, std::string> files;
  std::string& path = files[n];
  if (!path.empty()) return path;
  std::string text = ">  -1  -1  -1  -1  -1\n";
  for (std::size_t i = 0; i < n; ++i) {
    std::string e;
    // Symbol 80 reads s16 and s70, and symbol 71 reads s69 and s49, stepping over s70. Frequency
    // symbols feed only one another, so a new frequency leaves the other nine tenths unchanged.
    if (i < 64) e = number(static_cast<double>(i % 7) + 1.25);
    else if (usesFrequency(i)) e = sym(i % 64) + "*0.5+FREQ()*0.001+" + sym(i - 10) + "*0.25";
    else e = "(" + sym(steadyBefore(i)) + "+" + sym(i * 7 % 64) + ")*0.25+2";
    text += sym(i) + "=" + e + "\n";
  }
  path = workDirectory() + "/model" + std::to_string(n) + ".sym";
  writeFile(path, text);
  return path;
}

// Repeats the three forms of sweepModelFile and must change together with them.
std::vector<double> sweepModelValues(std::size_t n, double f) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < 64) v[i] = static_cast<double>(i % 7) + 1.25;
    else if (usesFrequency(i)) v[i] = v[i % 64] * 0.5 + f * 0.001 + v[i - 10] * 0.25;
    else v[i] = (v[steadyBefore(i)] + v[i * 7 % 64]) * 0.25 + 2;
  }
  return v;
}

std::string freqTableSet(std::size_t rows) {
  std::string& path = work().tables[rows];
  if (!path.empty()) return path;
  std::string table;
  for (std::size_t i = 0; i < rows; ++i) {
    // The rows start at 1.0 in steps of 0.5, so 10 rows end at 5.5.
    double f = 1.0 + 0.5 * static_cast<double>(i);
    table += number(f) + " " + number(freqTableColumn1(f)) + " " + number(f * f) + "\n";
  }
  std::string stem = workDirectory() + "/table" + std::to_string(rows);
  writeFile(stem + ".fr0", table);
  // The symbol file is empty; the set is opened for the table with the same stem. The path of the
  // .sym file is what callers get.
  writeFile(stem + ".sym", "");
  path = stem + ".sym";
  return path;
}

OpenSet::OpenSet(const std::string& fileName) { openSymbols(fileName.c_str(), &index_); }
OpenSet::~OpenSet() {
  // A negative index stands for no open set, and there is nothing to close.
  if (index_ >= 0) closeSymbols(index_);
}

int OpenSet::count() const {
  // If the call leaves n alone, -1 matches no expected size and holds() returns false.
  int n = -1;
  getSymbolsCount(index_, &n);
  return n;
}

bool OpenSet::holds(const std::vector<double>& expected) const {
  if (count() != static_cast<int>(expected.size())) return false;
  // About two hundred positions spread over the set, the last one included.
  std::size_t step = expected.size() / 200 + 1;
  // Fewer than 200 values give a step of 1, so each is compared. An empty list passes on the count
  // alone.
  for (std::size_t i = expected.size() % step; i < expected.size(); i += step) {
    double v = 0.0;
    if (getSymbolValueX(index_, static_cast<int>(i), &v) != RFSYM_OK) return false;
    if (!agree(v, expected[i])) return false;
  }
  return true;
}

bool agree(double a, double b) {
  // The tolerance grows with the larger value: around 1000 it is 1e-9. Two zeros agree because of
  // the "<=", and NaN agrees with nothing.
  return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// Only stores the value. A set's symbols follow it at their next evaluation, and only if the
// callback has been installed.
void setFrequency(double f) { gFrequency = f; }
void installFrequencyCallback() { FreqFunction(hostFrequency); }

}  // namespace rfsym::bench
