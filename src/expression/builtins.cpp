// The built-in functions and constants, found by their upper-cased name.
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/characters.h"
#include "expression/builtin_names.h"
#include "expression/evaluator.h"
#include "expression/host_functions.h"
#include "expression/program_builder.h"
#include "frequency/frequency.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "engine/limits.h"
#include "rfdata/rfdata.h"

namespace rfsym::expression {

namespace {

// One call: the first argument a, the others ext[0 .. n-1].
struct Call {
  Engine& e;
  double a;
  const double* ext;
  int n;
  // What went wrong, in one byte so that a call that went right costs one
  // test: kOutOfRange fails the evaluation, kWarned (a FREQTAB lookup that
  // failed) only makes the call 0, kNoFrequency (the host gave none, its
  // code in the last error already) fails the evaluation.
  std::uint8_t trouble = 0;
  const char* name = nullptr;  // where the call stands in the text, for a failure
};

constexpr std::uint8_t kOutOfRangeCall = 1, kWarnedCall = 2, kNoFrequencyCall = 4;

using Handler = double (*)(Call&);

// The arguments a call is meant to have, the first included.  A call with
// another count is still evaluated (a built-in ignores the arguments it
// does not use, and IF with two reads the third as 0); the counts are for
// a checker that points at it.  Only a built-in whose least count is 0 may
// be written with empty parentheses.
struct Builtin {
  std::uint64_t key;  // the name packed by nameKey
  Handler handler;
  std::uint8_t leastArguments;
  std::uint8_t mostArguments;
};

constexpr std::uint8_t kAll = kMaxExtraArguments + 1;  // a call keeps at most this many

constexpr std::size_t kLongestName = 8;  // a key holds eight bytes
static_assert(kLongestBuiltinName <= kLongestName, "every built-in name fits a key");

// The name's bytes, letters a-z upper-cased, packed into one integer; 0 for
// a name that no built-in can have.
constexpr std::uint64_t nameKey(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return 0;
  std::uint64_t key = 0;
  for (char c : name) key = key << 8 | static_cast<unsigned char>(upperCase(c));
  return key;
}

// The comparisons take exactly one more argument; otherwise 0.
double pair(const Call& c, bool (*test)(double, double)) {
  return c.n == 1 && test(c.a, c.ext[0]) ? 1.0 : 0.0;
}

// ACOS, ASIN, LOG and LOG10 refuse arguments outside their domain.
double refuse(Call& c) {
  c.trouble |= kOutOfRangeCall;
  return 0.0;
}

bool outsideUnit(double a) { return a < -1 || a > 1; }

// The comparisons: true as 1, false as 0.
bool less(double a, double b) { return !(a >= b); }
bool lessEqual(double a, double b) { return !(a > b); }
bool equal(double a, double b) { return !(a < b || a > b); }
bool greaterEqual(double a, double b) { return a >= b; }
bool greater(double a, double b) { return a > b; }

double minimum(Call& c) {
  double v = c.a;
  for (int i = 0; i < c.n; ++i)
    if (c.ext[i] < v) v = c.ext[i];
  return v;
}

// Replaces unless the current value is greater or equal, so a NaN wins.
double maximum(Call& c) {
  double v = c.a;
  for (int i = 0; i < c.n; ++i)
    if (!(v >= c.ext[i])) v = c.ext[i];
  return v;
}

double choose(Call& c) {
  if (c.n == 2) return c.a > 0 ? c.ext[0] : c.ext[1];
  if (c.n == 1) return c.a > 0 ? c.ext[0] : 0.0;
  return 0.0;
}

// Looks at a, e1, e2, ... and stops at the first value that is not true.
double allTrue(Call& c) {
  if (!(c.a > 0)) return 0.0;
  for (int i = 0; i < c.n; ++i)
    if (!(c.ext[i] > 0)) return 0.0;
  return 1.0;
}

double anyTrue(Call& c) {
  if (c.a > 0) return 1.0;
  for (int i = 0; i < c.n; ++i)
    if (c.ext[i] > 0) return 1.0;
  return 0.0;
}

// A negative number that is not whole always goes down: its remainder is
// negative.
double roundHalfUp(Call& c) {
  double r = std::fmod(c.a, 1.0);
  return r < 0.5 ? std::floor(c.a) : std::ceil(c.a);
}

double sign(Call& c) {
  if (c.a > 0) return 1.0;
  return c.a == 0 ? 0.0 : -1.0;
}

double hostFrequency(Call& c) {
  double f = 0.0;
  if (!frequency::currentFrequency(c.e, f)) c.trouble |= kNoFrequencyCall;
  return f;
}

// One argument reads column 1.
double freqTable(Call& c) {
  frequency::TableCall outcome = frequency::TableCall::kValue;
  double v = frequency::evaluateFreqTab(c.e, c.a, c.n == 0 ? 1.0 : c.ext[0], outcome);
  if (outcome == frequency::TableCall::kWarned) c.trouble |= kWarnedCall;
  if (outcome == frequency::TableCall::kNoFrequency) c.trouble |= kNoFrequencyCall;
  return v;
}

// ORDER: the names in the order they are documented.
constexpr Builtin kTable[] = {
    {nameKey("ABS"), [](Call& c) { return std::fabs(c.a); }, 1, 1},
    {nameKey("SGN"), sign, 1, 1},
    {nameKey("PI"), [](Call& c) { return c.a == 0 ? 0.0 : rfdata::kPi / c.a; }, 1, 1},
    {nameKey("COS"), [](Call& c) { return std::cos(c.a); }, 1, 1},
    {nameKey("SIN"), [](Call& c) { return std::sin(c.a); }, 1, 1},
    {nameKey("TAN"), [](Call& c) { return std::tan(c.a); }, 1, 1},
    {nameKey("MIN"), minimum, 1, kAll},
    {nameKey("MAX"), maximum, 1, kAll},
    {nameKey("IF"), choose, 3, 3},
    {nameKey("LT"), [](Call& c) { return pair(c, less); }, 2, 2},
    {nameKey("LE"), [](Call& c) { return pair(c, lessEqual); }, 2, 2},
    {nameKey("EQ"), [](Call& c) { return pair(c, equal); }, 2, 2},
    {nameKey("GE"), [](Call& c) { return pair(c, greaterEqual); }, 2, 2},
    {nameKey("GT"), [](Call& c) { return pair(c, greater); }, 2, 2},
    {nameKey("AND"), allTrue, 1, kAll},
    {nameKey("OR"), anyTrue, 1, kAll},
    {nameKey("NOT"), [](Call& c) { return c.a > 0 ? 0.0 : 1.0; }, 1, 1},
    {nameKey("ACOS"), [](Call& c) { return outsideUnit(c.a) ? refuse(c) : std::acos(c.a); }, 1, 1},
    {nameKey("ASIN"), [](Call& c) { return outsideUnit(c.a) ? refuse(c) : std::asin(c.a); }, 1, 1},
    {nameKey("ATAN"), [](Call& c) { return std::atan(c.a); }, 1, 1},
    {nameKey("ATAN2"), [](Call& c) { return c.n == 1 ? std::atan2(c.a, c.ext[0]) : 0.0; }, 2, 2},
    {nameKey("SQRT"), [](Call& c) { return std::sqrt(c.a); }, 1, 1},
    {nameKey("EXP"), [](Call& c) { return std::exp(c.a); }, 1, 1},
    {nameKey("LOG"), [](Call& c) { return c.a <= 0 ? refuse(c) : std::log(c.a); }, 1, 1},
    {nameKey("POW10"), [](Call& c) { return std::pow(10.0, c.a); }, 1, 1},
    {nameKey("LOG10"), [](Call& c) { return c.a <= 0 ? refuse(c) : std::log10(c.a); }, 1, 1},
    {nameKey("UP"), [](Call& c) { return std::ceil(c.a); }, 1, 1},
    {nameKey("DOWN"), [](Call& c) { return std::floor(c.a); }, 1, 1},
    {nameKey("ROUND"), roundHalfUp, 1, 1},
    {nameKey("FREQ"), hostFrequency, 0, 0},
    {nameKey("FREQTAB"), freqTable, 1, 2},
    {nameKey("A_RECT"), [](Call& c) { return rfdata::rectBroadSide(c.a); }, 1, 1},
    {nameKey("B_RECT"), [](Call& c) { return rfdata::rectNarrowSide(c.a); }, 1, 1},
    {nameKey("R_CIRC"), [](Call& c) { return rfdata::circRadius(c.a); }, 1, 1},
    {nameKey("EPS0"), [](Call&) { return rfdata::kEps0; }, 0, 0},
    {nameKey("MU0"), [](Call&) { return rfdata::kMu0; }, 0, 0},
    {nameKey("C0"), [](Call&) { return rfdata::kC0; }, 0, 0},
};
constexpr std::size_t kCount = sizeof kTable / sizeof kTable[0];
static_assert(kCount == kBuiltinNames.size(), "a row for every built-in name");
static_assert(
    [] {
      for (std::size_t i = 0; i < kCount; ++i)
        if (kTable[i].key != nameKey(kBuiltinNames[i])) return false;
      return true;
    }(),
    "the table follows the list of built-in names row for row");

// The names hash into 128 slots without collision: the multiplier is
// searched at compile time, so a lookup is one multiplication and one
// comparison.
constexpr unsigned kSlotBits = 7;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
constexpr std::uint8_t kEmpty = 0xFF;

constexpr std::size_t slotOf(std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<std::size_t>((key * multiplier) >> (64 - kSlotBits));
}

struct HashTable {
  std::uint64_t multiplier = 0;
  std::array<std::uint8_t, kSlots> slots{};
};

// Tries odd multipliers until every name has a slot of its own.
constexpr HashTable hashTable() {
  HashTable h;
  for (std::uint64_t candidate = 0x9E3779B97F4A7C15u;; candidate += 0x2545F4914F6CDD1Eu) {
    h.multiplier = candidate | 1;
    for (auto& slot : h.slots) slot = kEmpty;
    bool clash = false;
    for (std::size_t i = 0; i < kCount && !clash; ++i) {
      std::uint8_t& slot = h.slots[slotOf(kTable[i].key, h.multiplier)];
      clash = slot != kEmpty;
      slot = static_cast<std::uint8_t>(i);
    }
    if (!clash) return h;
  }
}
constexpr HashTable kHash = hashTable();

const Builtin* findBuiltin(std::string_view name) {
  std::uint64_t key = nameKey(name);
  std::uint8_t index = kHash.slots[slotOf(key, kHash.multiplier)];
  return key != 0 && index != kEmpty && kTable[index].key == key ? &kTable[index] : nullptr;
}

// A call that went wrong is placed at its name; true when it fails the
// evaluation.  Out of line: a call that went right never comes here.
[[gnu::cold, gnu::noinline]] bool reportTrouble(const Call& call) {
  bool failed = call.trouble & (kOutOfRangeCall | kNoFrequencyCall);
  if (call.trouble & kOutOfRangeCall) call.e.error.set(engine::kOutOfRange);
  engine::notePlace(call.e, call.name);
  return failed;
}

}  // namespace

std::uint16_t builtinCode(std::string_view name) {
  const Builtin* b = findBuiltin(name);
  return b ? static_cast<std::uint16_t>(b - kTable + 1) : kUnknownBuiltin;
}

bool evaluateBuiltin(Engine& e, std::uint16_t code, double a, const double* ext, int n,
                     double& value) {
  if (code > kCount) return runHostFunction(e, code, a, ext, n, value);
  Call call{e, a, ext, n, 0, nullptr};
  double result = kTable[code - 1].handler(call);
  if (call.trouble) return false;
  value = result;
  return true;
}

int applyBuiltinCode(Engine& e, Machine& m, std::uint16_t code, std::string_view name,
                     double& value) {
  if (code == kUnknownBuiltin) {  // a warning: the evaluation goes on with 0 for the call
    if (const HostFunction* f = e.functions.find(name))
      return applyHostFunction(e, *f, value, m.arguments, m.argumentCount, name, value);
    value = 0.0;
    e.error.set(engine::kUnknownFunction);
    e.error.diag.function.assign(name);
    engine::notePlace(e, name.data());
    return 0;
  }
  Call call{e, value, m.arguments, m.argumentCount, 0, name.data()};
  double result = kTable[code - 1].handler(call);
  if (call.trouble && reportTrouble(call)) return 1;
  value = result;
  return 0;
}

int applyBuiltin(Engine& e, Machine& m, std::string_view name, double& value) {
  return applyBuiltinCode(e, m, builtinCode(name), name, value);
}

bool allowsEmptyCall(std::string_view name) {
  const Builtin* b = findBuiltin(name);
  return b && b->leastArguments == 0;
}

std::size_t builtinCount() { return kCount; }

BuiltinArguments builtinAt(std::size_t index) {
  if (index >= kCount) return {};
  const Builtin& b = kTable[index];
  return {kBuiltinNames[index], b.leastArguments, b.mostArguments};
}

}  // namespace rfsym::expression
