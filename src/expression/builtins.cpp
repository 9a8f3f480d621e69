// The built-in functions and constants, found by their upper-cased name.
#include <array>
#include <cmath>
#include <cstdint>

#include "language/characters.h"
#include "language/builtins.h"
#include "expression/evaluator.h"
#include "expression/host_functions.h"
#include "expression/program_builder.h"
#include "frequency/frequency.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "language/limits.h"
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

// One row of implementation per row of the language's table (kBuiltins):
// the name as a key and the handler; the argument counts and the rest stay
// in that table.
struct Builtin {
  std::uint64_t key;  // the name packed by nameKey
  Handler handler;
};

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

// The handlers, row for row the language's table of built-ins (kBuiltins);
// the name of each row stands beside it.
constexpr Handler kHandlers[] = {
    [](Call& c) { return std::fabs(c.a); },  // ABS
    sign,  // SGN
    [](Call& c) { return c.a == 0 ? 0.0 : rfdata::kPi / c.a; },  // PI
    [](Call& c) { return std::cos(c.a); },  // COS
    [](Call& c) { return std::sin(c.a); },  // SIN
    [](Call& c) { return std::tan(c.a); },  // TAN
    minimum,  // MIN
    maximum,  // MAX
    choose,  // IF
    [](Call& c) { return pair(c, less); },  // LT
    [](Call& c) { return pair(c, lessEqual); },  // LE
    [](Call& c) { return pair(c, equal); },  // EQ
    [](Call& c) { return pair(c, greaterEqual); },  // GE
    [](Call& c) { return pair(c, greater); },  // GT
    allTrue,  // AND
    anyTrue,  // OR
    [](Call& c) { return c.a > 0 ? 0.0 : 1.0; },  // NOT
    [](Call& c) { return outsideUnit(c.a) ? refuse(c) : std::acos(c.a); },  // ACOS
    [](Call& c) { return outsideUnit(c.a) ? refuse(c) : std::asin(c.a); },  // ASIN
    [](Call& c) { return std::atan(c.a); },  // ATAN
    [](Call& c) { return c.n == 1 ? std::atan2(c.a, c.ext[0]) : 0.0; },  // ATAN2
    [](Call& c) { return std::sqrt(c.a); },  // SQRT
    [](Call& c) { return std::exp(c.a); },  // EXP
    [](Call& c) { return c.a <= 0 ? refuse(c) : std::log(c.a); },  // LOG
    [](Call& c) { return std::pow(10.0, c.a); },  // POW10
    [](Call& c) { return c.a <= 0 ? refuse(c) : std::log10(c.a); },  // LOG10
    [](Call& c) { return std::ceil(c.a); },  // UP
    [](Call& c) { return std::floor(c.a); },  // DOWN
    roundHalfUp,  // ROUND
    hostFrequency,  // FREQ
    freqTable,  // FREQTAB
    [](Call& c) { return rfdata::rectBroadSide(c.a); },  // A_RECT
    [](Call& c) { return rfdata::rectNarrowSide(c.a); },  // B_RECT
    [](Call& c) { return rfdata::circRadius(c.a); },  // R_CIRC
    [](Call&) { return rfdata::kEps0; },  // EPS0
    [](Call&) { return rfdata::kMu0; },  // MU0
    [](Call&) { return rfdata::kC0; },  // C0
};
constexpr std::size_t kCount = sizeof kHandlers / sizeof kHandlers[0];
static_assert(kCount == kBuiltinCount, "a handler for every built-in of the language");

constexpr std::array<Builtin, kCount> kTable = [] {
  std::array<Builtin, kCount> t{};
  for (std::size_t i = 0; i < kCount; ++i) t[i] = {nameKey(kBuiltins[i].name), kHandlers[i]};
  return t;
}();
static_assert(
    [] {
      for (std::size_t i = 0; i < kCount; ++i) {
        bool host = kHandlers[i] == hostFrequency || kHandlers[i] == freqTable;
        if (host != kBuiltins[i].asksHost) return false;
      }
      return true;
    }(),
    "exactly the built-ins the language says ask the host call it");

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
  return b ? static_cast<std::uint16_t>(b - kTable.data() + 1) : kUnknownBuiltin;
}

bool evaluateBuiltin(Engine& e, std::uint16_t code, double a, const double* ext, int n,
                     double& value) {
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
  return b && kBuiltins[b - kTable.data()].leastArguments == 0;
}

std::size_t builtinCount() { return kCount; }

BuiltinArguments builtinAt(std::size_t index) {
  if (index >= kCount) return {};
  const BuiltinRow& b = kBuiltins[index];
  return {b.name, b.leastArguments, b.mostArguments};
}

}  // namespace rfsym::expression
