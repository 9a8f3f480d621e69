// Programs: the compiler's record turned into straight-line code, and the
// runs of that code.
#include <cmath>
#include <cstring>
#include <new>

#include "engine/engine.h"
#include "language/builtins.h"
#include "expression/evaluator.h"
#include "expression/fold.h"
#include "expression/host_functions.h"
#include "expression/host_functions_inline.h"
#include "expression/expression.h"
#include "expression/names.h"
#include "expression/program.h"
#include "expression/program_builder.h"
#include "expression/running.h"
#include "language/scanner.h"
#include "frequency/frequency.h"

namespace rfsym::expression {

namespace {

// The name that starts at offset, read again as the parser read it.
std::string_view nameAt(std::string_view text, std::size_t offset) {
  Token token;
  scanToken(text, offset, token);
  return token.text;
}

// ---- Translation -------------------------------------------------------------
//
// The record is walked once with the state of each open level's fold, as
// the fold would hold it, except that every value is a register.  Where the
// fold computes, an instruction is written; where it only moves a value
// (the first factor of a term, a term that sets the running value, an
// argument) the register changes hands and nothing is written.  A
// temporary belongs to exactly one holder, so that an instruction may write
// over an operand it consumes.

// The built-ins a translation looks out for.
struct HostCodes {
  std::uint16_t freq = builtinCode("FREQ");
  std::uint16_t freqTab = builtinCode("FREQTAB");
};
const HostCodes& hostCodes() {
  static const HostCodes codes;
  return codes;
}

enum class Kind : std::uint8_t { kNumber, kName, kTemporary, kZero, kNone };
// kZero: the 0 a level starts from, made a number only where it is read.

struct Value {
  Kind kind = Kind::kNone;
  std::uint16_t index = 0;
};

// One open level of the fold being translated.
struct Level {
  bool first = true;
  char callMark = 0;  // the mark of the call node the level's value goes to
  char termMark = 0;  // the mark that opened the term
  char joint = 0;     // "*" or "/" before the factor; 0 for the first one
  Value value;        // the factors of the term before the current one
  Value factor;
  Value running;
  int count = 0;
  Value arguments[kMaxExtraArguments];
};

struct Pending {
  Opcode op;
  Value d, a, b;
  std::uint8_t code = 0;  // kCall: the built-in
  std::uint8_t extras = 0;
};

class Translator {
 public:
  Translator(std::string_view text, const std::vector<double>& record)
      : text_(text), record_(record) {}

  // Writes the code; a text the code cannot finish ends in kGiveUp.
  void translate(const std::vector<Op>& ops);
  // The register of the 0 the levels start from, among the numbers, if any
  // instruction reads it.
  void placeZero() {
    for (Pending& i : code)
      for (Value* v : {&i.d, &i.a, &i.b})
        if (v->kind == Kind::kZero) *v = number(0.0);
    if (answer.kind == Kind::kZero) answer = number(0.0);
  }

  std::vector<double> numbers;        // distinct by their bits
  std::vector<std::uint16_t> names;   // distinct, by where each first stands
  std::vector<Pending> code;
  std::size_t temporaries = 0;
  Value answer;  // the register of the outermost level's value

  std::size_t registers() const { return numbers.size() + names.size() + temporaries; }

 private:
  Value number(double v) {
    for (std::size_t i = 0; i < numbers.size(); ++i)
      if (std::memcmp(&numbers[i], &v, sizeof v) == 0) return {Kind::kNumber, static_cast<std::uint16_t>(i)};
    numbers.push_back(v);
    return {Kind::kNumber, static_cast<std::uint16_t>(numbers.size() - 1)};
  }
  Value name(std::uint16_t offset) {
    std::string_view n = nameAt(text_, offset);
    for (std::size_t i = 0; i < names.size(); ++i)
      if (nameAt(text_, names[i]) == n) return {Kind::kName, static_cast<std::uint16_t>(i)};
    names.push_back(offset);
    return {Kind::kName, static_cast<std::uint16_t>(names.size() - 1)};
  }
  Value temporary() {
    if (!free_.empty()) {
      Value v = free_.back();
      free_.pop_back();
      return v;
    }
    return {Kind::kTemporary, static_cast<std::uint16_t>(temporaries++)};
  }
  void drop(Value v) {
    if (v.kind == Kind::kTemporary) free_.push_back(v);
  }
  // Writes x op y into a register one of them frees, or a new one.
  Value binary(Opcode op, Value x, Value y) {
    Value d;
    if (x.kind == Kind::kTemporary) {
      d = x;
      drop(y);
    } else if (y.kind == Kind::kTemporary) {
      d = y;
    } else {
      d = temporary();
    }
    code.push_back({op, d, x, y});
    return d;
  }

  void open(char mark);
  bool close(std::uint16_t builtin);
  bool feed(Level& level, char mark, Value v);
  void closeFactor(Level& level);
  void addTerm(Level& level, char mark, Value v);
  Value finish(Level& level);

  std::string_view text_;
  const std::vector<double>& record_;
  std::vector<Level> levels_;
  std::vector<Value> free_;
};

void Translator::closeFactor(Level& l) {
  if (l.joint == 0)
    l.value = l.factor;
  else
    l.value = binary(l.joint == '*' ? kMul : kDiv, l.value, l.factor);
  l.factor = {};
}

// Pass 3's step (addTerm in the fold) on registers.
void Translator::addTerm(Level& l, char mark, Value v) {
  Value& target = l.count > 0 ? l.arguments[l.count - 1] : l.running;
  switch (mark) {
    case '!':
      drop(l.running);
      l.running = v;
      break;
    case '+': target = binary(kAdd, target, v); break;
    case '-': target = binary(kSub, target, v); break;
    case ',':
      if (l.count < kMaxExtraArguments)
        l.arguments[l.count++] = v;
      else
        drop(v);
      break;
    default: drop(v); break;
  }
}

// A node joins the level: the loop body of the one-walk fold.
bool Translator::feed(Level& l, char mark, Value v) {
  if (l.first) {
    if (mark == '^' || mark == '*' || mark == '/') return false;  // the passes' case
    l.termMark = mark;
    l.joint = 0;
    l.factor = v;
    l.first = false;
    return true;
  }
  if (mark == '^') {
    l.factor = binary(kPow, l.factor, v);
    return true;
  }
  closeFactor(l);
  if (mark == '*' || mark == '/') {
    l.joint = mark;
  } else {
    addTerm(l, l.termMark, l.value);
    l.value = {};
    l.termMark = mark;
    l.joint = 0;
  }
  l.factor = v;
  return true;
}

Value Translator::finish(Level& l) {
  if (!l.first) {
    closeFactor(l);
    addTerm(l, l.termMark, l.value);
  }
  return l.running;
}

void Translator::open(char mark) {
  Level level;
  level.callMark = mark;
  level.running = {Kind::kZero, 0};
  levels_.push_back(level);
  feed(levels_.back(), '.', {Kind::kZero, 0});  // the group node
}

bool Translator::close(std::uint16_t builtin) {
  Level& l = levels_.back();
  Value result = finish(l);
  if (builtin == hostCodes().freq) {  // its arguments are not read
    drop(result);
    for (int i = 0; i < l.count; ++i) drop(l.arguments[i]);
    result = temporary();
    code.push_back({kFreq, result, {}, {}});
  } else if (builtin != kPlainGroup) {
    // The extra arguments in consecutive registers, as the built-ins read
    // them; one stays where it is.
    Value first = l.count == 1 ? l.arguments[0]
                               : Value{Kind::kTemporary, static_cast<std::uint16_t>(temporaries)};
    if (l.count > 1) {
      temporaries += static_cast<std::size_t>(l.count);
      for (int i = 0; i < l.count; ++i) {
        Value slot{Kind::kTemporary, static_cast<std::uint16_t>(first.index + i)};
        code.push_back({kMove, slot, l.arguments[i], {}});
        drop(l.arguments[i]);
      }
    }
    // The call reads its operands before it writes: the result may take
    // the first argument's register, but not an extra one's.
    Value d = result.kind == Kind::kTemporary ? result : temporary();
    Pending call{kCall, d, result, first};
    call.code = static_cast<std::uint8_t>(builtin);
    call.extras = static_cast<std::uint8_t>(l.count);
    code.push_back(call);
    if (l.count == 1) {
      drop(first);
    } else {
      for (int i = 0; i < l.count; ++i)
        drop({Kind::kTemporary, static_cast<std::uint16_t>(first.index + i)});
    }
    result = d;
  } else {
    for (int i = 0; i < l.count; ++i) drop(l.arguments[i]);  // a plain group is its first argument
  }
  char mark = l.callMark;
  levels_.pop_back();
  return feed(levels_.back(), mark, result);
}

void Translator::translate(const std::vector<Op>& ops) {
  levels_.clear();
  levels_.emplace_back();
  levels_.back().running = {Kind::kZero, 0};
  for (const Op& op : ops) {
    bool ok = true;
    switch (op.kind) {
      case kPushNumber: ok = feed(levels_.back(), op.mark, number(record_[op.arg])); break;
      case kPushName: ok = feed(levels_.back(), op.mark, name(op.arg)); break;
      case kOpen: open(op.mark); break;
      case kClose: ok = levels_.size() > 1 && close(op.arg); break;
      case kFail: ok = false; break;
    }
    if (!ok || registers() > kMaxRegisters) {  // too many registers: the caller sees it
      code.push_back({kGiveUp, {}, {}, {}});
      return;
    }
  }
  if (levels_.size() != 1) {  // a group never closed
    code.push_back({kGiveUp, {}, {}, {}});
  } else {
    answer = finish(levels_.back());
  }
}

}  // namespace

Program ProgramBuilder::build(std::string_view text, const std::vector<double>& record,
                              const std::vector<Op>& ops, const HostFunctions* functions) {
  // FREQTAB and unknown functions leave warnings: the interpreter reads them.
  // A host function that is not pure asks the host as FREQ does; one whose
  // code does not fit an instruction is left to the interpreter.
  const HostCodes& host = hostCodes();
  bool warns = false, others = false, impure = false, wide = false;
  int heard = 0;
  for (const Op& op : ops) {
    if (op.kind != kClose) continue;
    warns |= op.arg == host.freqTab || op.arg == kUnknownBuiltin;
    heard += op.arg == host.freq;
    if (op.arg == kUnknownBuiltin || isHostFunctionCode(op.arg)) others = true;
    if (isHostFunctionCode(op.arg)) {
      wide |= op.arg > 0xFF;
      std::size_t slot = op.arg - builtinCount() - 1;
      impure |= !functions || slot >= functions->rowCount() || !functions->row(slot).pure();
    }
  }
  Translator t(text, record);
  bool straight = !warns && !wide && heard <= kMaxHeard;
  if (straight) {
    t.translate(ops);
    t.placeZero();
    straight = t.registers() <= kMaxRegisters;
  }
  // A call of a host function with a count it does not take is left to the
  // interpreter, which reports it: a compiled call's count is right, since
  // a change of the functions drops the programs that call them.
  for (const Pending& i : t.code) {
    if (!straight) break;
    if (i.op == kCall && isHostFunctionCode(i.code))
      straight = functions && takesCount(*functions, i.code, i.extras);
  }
  if (!straight) {  // the interpreter reads it: nothing to keep but the epoch
    t.numbers.clear();
    t.names.clear();
    t.code.clear();
    t.temporaries = 0;
  }
  Program p;
  p.numberCount_ = static_cast<std::uint8_t>(t.numbers.size());
  p.nameCount_ = static_cast<std::uint8_t>(t.names.size());
  std::size_t words = 0;
  for (const Pending& i : t.code) words += kOpcodes[i.op].words;
  p.codeCount_ = static_cast<std::uint16_t>(words);
  p.textLength_ = static_cast<std::uint16_t>(text.size());
  if (straight) p.textLength_ |= Program::kStraight;
  if (warns || impure || heard > 0) p.textLength_ |= Program::kAsksHost;
  if (others) p.textLength_ |= Program::kCallsOthers;
  p.block_ = std::make_unique<std::uint64_t[]>(p.blockWords());
  p.setEpoch(~std::uint64_t{0});
  if (!t.numbers.empty())
    std::memcpy(p.block_.get() + 1, t.numbers.data(), t.numbers.size() * sizeof(double));
  Slot** bound = p.bound();
  for (std::size_t i = 0; i < t.names.size(); ++i) bound[i] = nullptr;
  if (!t.names.empty())
    std::memcpy(const_cast<std::uint16_t*>(p.nameOffsets()), t.names.data(),
                t.names.size() * sizeof(std::uint16_t));
  if (!straight) return p;
  // The registers: the numbers, then the names, then the temporaries.
  const std::size_t firstName = t.numbers.size(), firstTemporary = firstName + t.names.size();
  auto reg = [&](Value v) -> std::uint8_t {
    switch (v.kind) {
      case Kind::kNumber: return static_cast<std::uint8_t>(v.index);
      case Kind::kName: return static_cast<std::uint8_t>(firstName + v.index);
      case Kind::kTemporary: return static_cast<std::uint8_t>(firstTemporary + v.index);
      case Kind::kZero:
      case Kind::kNone: break;
    }
    return 0;
  };
  p.result_ = reg(t.answer);
  // A host function's call keeps its result for the interpreter only where
  // the run can still give up after it: its second word's b says so.
  // Only a program that calls one needs the marks.
  std::vector<bool> givesUpLater;
  if (others) {
    givesUpLater.assign(t.code.size(), false);
    for (std::size_t k = t.code.size(), later = 0; k-- > 0;) {
      givesUpLater[k] = later != 0;
      const Opcode op = t.code[k].op;
      later |= op == kDiv || op == kPow || op == kCall || op == kFreq || op == kGiveUp;
    }
  }
  auto* out = const_cast<Instruction*>(p.code());
  int previous = -1;  // the register the instruction before wrote
  for (std::size_t k = 0; k < t.code.size(); ++k) {
    const Pending& i = t.code[k];
    Instruction word{i.op, reg(i.d), reg(i.a), i.op == kCall ? i.extras : reg(i.b)};
    if (word.a == previous)
      word.op = formOf(i.op, 'A');
    else if (word.b == previous)  // a call has no such form: its b counts its extras
      word.op = formOf(i.op, 'B');
    *out++ = word;
    if (i.op == kCall)
      *out++ = Instruction{kCall, i.code, reg(i.b), static_cast<std::uint8_t>(others && givesUpLater[k])};
    previous = i.op == kGiveUp ? -1 : word.d;
  }
  return p;
}

namespace {

// ---- Runs --------------------------------------------------------------------
//
// The scalar runner: load fills the registers (the numbers, then the
// names' values read from their slots), and execute's loop runs the code
// over them once.  A runner over arrays of points shares load and the rule
// for giving up; only the loop differs.

// Every name resolved again to the slot it means now.
[[gnu::noinline]] void bind(Engine& e, Program& p, std::string_view text) {
  Slot** bound = p.bound();
  const std::uint16_t* offsets = p.nameOffsets();
  for (std::size_t k = 0; k < p.nameCount(); ++k) {
    Token token;
    scanToken(text, offsets[k], token);
    bound[k] = findSlot(e, token.text, token.hash);
  }
  p.setEpoch(e.namesEpoch());
}

// The registers of a run: the numbers, the values of the names, room for
// the temporaries.  Null when a name means no visible symbol.
[[gnu::always_inline]] inline double* load(Engine& e, Machine& m, Program& p,
                                           const std::string& source) {
  double* r = m.registers;
  // A few numbers: a plain loop, not the block copy a memcpy may become.
  const double* numbers = p.numbers();
  for (std::size_t i = 0, n = p.numberCount(); i < n; ++i) {
    r[i] = numbers[i];
    asm("" : : : "memory");  // keeps the loop a loop
  }
  if (p.nameCount() == 0) return r;
  if (p.epoch() != e.namesEpoch()) bind(e, p, std::string_view(source.data(), p.textLength()));
  return readSlots(e, p.bound(), p.nameCount(), r + p.numberCount()) ? r : nullptr;
}

// True with value set when the code ran through; false when it gave up,
// with the frequencies it asked for in m.heard.  kCallsOthers: the program
// may call a host function; one that cannot keeps the host's call out of
// its loop.
template <bool kCallsOthers>
[[gnu::always_inline]] inline bool execute(Engine& e, Machine& m, Program& p, const std::string& source,
                                           double& value) {
  double* r = load(e, m, p, source);
  if (!r) return false;
  const Instruction* end = p.code() + p.codeCount();
  double last = 0.0;  // what the instruction before wrote
  // The three forms of an operator: its operands x and y, its step, which
  // sets last or gives up.
#define RFSYM_FORMS(op, step)                          \
  case op: {                                           \
    double x = r[i->a], y = r[i->b];                   \
    step;                                              \
    break;                                             \
  }                                                    \
  case op##A: {                                        \
    double x = last, y = r[i->b];                      \
    step;                                              \
    break;                                             \
  }                                                    \
  case op##B: {                                        \
    double x = r[i->a], y = last;                      \
    step;                                              \
    break;                                             \
  }
  for (const Instruction* i = p.code(); i != end; ++i) {
    const std::uint8_t d = i->d;  // a call's second word follows
    switch (i->op) {
      RFSYM_FORMS(kAdd, last = x + y)
      RFSYM_FORMS(kSub, last = x - y)
      RFSYM_FORMS(kMul, last = x * y)
      RFSYM_FORMS(kDiv, if (y == 0 || std::isnan(y)) return false; last = x / y)
      RFSYM_FORMS(kPow, if (foldPower('^', x, y) != 0) return false; last = y)
      case kMove: last = r[i->a]; break;
      case kMoveA: break;
      case kCall:
      case kCallA: {
        const Instruction& more = i[1];
        double v = 0.0;
        const double first = i->op == kCallA ? last : r[i->a];
        if (kCallsOthers && more.d > kBuiltinNames.size()) {  // a host function's
          if (!callHostFunction(e, more.d, first, r + more.a, i->b, more.b != 0, v)) return false;
        } else if (!evaluateBuiltin(e, more.d, first, r + more.a, i->b, v)) {
          return false;
        }
        last = v;
        ++i;
        break;
      }
      case kFreq:
        if (!frequency::currentFrequency(e, last)) {
          m.hostFailure = e.error.last;
          return false;
        }
        m.heard[m.heardCount++] = last;
        break;
      case kGiveUp: return false;
    }
    r[d] = last;
  }
#undef RFSYM_FORMS
  value = r[p.result()];
  return true;
}

}  // namespace

namespace {

// One run of a program, and the interpreter after it when the run gives up.
// Only a program that calls a host function (kRecording) keeps the calls'
// results for that interpreter, so that each call is made once; the others
// pay nothing for it.
template <bool kRecording>
int runProgramAs(Engine& e, Program& program, const std::string& source, double* value) {
  double heard[kMaxHeard];
  int heardCount = 0, hostFailure = 0;
  // The host functions it called, for the interpreter to take again.
  [[maybe_unused]] ReplayedCalls calls;
  [[maybe_unused]] FunctionCalls outerCalls;
  if constexpr (kRecording) outerCalls = e.functionCalls;
  if (program.code()) {
    Running running(e);
    Machine& m = running.machine();
    m.heardCount = 0;
    m.hostFailure = 0;
    double result = 0.0;
    if constexpr (kRecording) e.functionCalls.recording = &calls;
    bool ran = execute<kRecording>(e, m, program, source, result);
    if constexpr (kRecording) e.functionCalls.recording = outerCalls.recording;
    if (ran) {
      *value = result;
      return 0;
    }
    heardCount = m.heardCount;
    hostFailure = m.hostFailure;
    std::memcpy(heard, m.heard, sizeof(double) * static_cast<std::size_t>(heardCount));
  }
  // The interpreter reads the text again; the host is not asked again for
  // the frequencies it already gave, nor for the one it failed to give.
  engine::HeardFrequencies outer = e.heard;
  e.heard = {heard, heardCount, hostFailure};
  if constexpr (kRecording) e.functionCalls.replaying = &calls;
  int status = computeExpression(e, std::string_view(source.data(), program.textLength()), value);
  if constexpr (kRecording) e.functionCalls = outerCalls;
  e.heard = outer;
  return status;
}

}  // namespace

int runProgram(Engine& e, Program& program, const std::string& source, double* value) {
  *value = 0.0;
  return program.callsOthers() ? runProgramAs<true>(e, program, source, value)
                               : runProgramAs<false>(e, program, source, value);
}

}  // namespace rfsym::expression
