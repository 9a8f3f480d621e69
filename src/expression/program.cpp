// Programs: packing the compiler's record into one block, and running it on
// the operation list exactly as the interpreter would have.
#include <cstring>
#include <new>

#include "expression/fold.h"

#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "expression/evaluator.h"
#include "expression/program.h"
#include "expression/program_builder.h"
#include "expression/running.h"
#include "expression/scanner.h"
#include "symbols/symbols.h"

namespace rfsym::expression {

Program ProgramBuilder::build(const std::vector<double>& numbers, std::size_t nameCount,
                              const std::vector<Op>& ops, std::size_t textLength) {
  Program p;
  p.numberCount_ = static_cast<std::uint16_t>(numbers.size());
  p.nameCount_ = static_cast<std::uint16_t>(nameCount);
  p.opCount_ = static_cast<std::uint16_t>(ops.size());
  p.textLength_ = static_cast<std::uint16_t>(textLength);
  static const std::uint16_t freq = builtinCode("FREQ"), freqTab = builtinCode("FREQTAB");
  for (const Op& op : ops)
    if (op.kind == kClose && (op.arg == freq || op.arg == freqTab || op.arg == kUnknownBuiltin))
      p.textLength_ |= Program::kAsksHost;
  p.block_ = std::make_unique<std::uint64_t[]>(p.blockWords());
  p.setEpoch(~std::uint64_t{0});
  if (!numbers.empty())
    std::memcpy(p.block_.get() + 1, numbers.data(), numbers.size() * sizeof(double));
  symbols::Symbol** bound = p.bound();
  for (std::size_t i = 0; i < nameCount; ++i) bound[i] = nullptr;
  if (!ops.empty()) std::memcpy(const_cast<Op*>(p.ops()), ops.data(), ops.size() * sizeof(Op));
  return p;
}

namespace {

// The name that starts at offset, read again as the parser read it.
std::string_view nameAt(std::string_view text, std::size_t offset) {
  Token token;
  scanToken(text, offset, token);
  return token.text;
}

// Every name looked up again in the list as it is now.
[[gnu::noinline]] void bind(Engine& e, Program& p, std::string_view text) {
  symbols::SymbolList& l = e.list();
  symbols::Symbol** bound = p.bound();
  const Op* op = p.ops();
  for (std::size_t k = 0; k < p.nameCount(); ++op)
    if (op->kind == kPushName) bound[k++] = l.names.find(nameAt(text, op->arg));
  p.setEpoch(l.epoch);
}

// The symbol a name means now: the lookup of the interpreter, with the
// index's answer kept while the list's names stay as they were.  Checked at
// each name, since a host callback may change the set half-way.
symbols::Symbol* resolve(Engine& e, Program& p, std::string_view text, std::size_t i) {
  if (p.epoch() != e.list().epoch) bind(e, p, text);
  symbols::Symbol* s = p.bound()[i];
  const symbols::Recalculation* r = e.recalculation;
  if (!s || !r || !r->boundary) return s;
  // The full pass's stamp answers at once; the other cases go to the lookup's rule.
  if (!r->byPosition && r->pass != 0 && r->boundary->pass == r->pass)
    return s->pass == r->pass ? s : nullptr;
  return symbols::visibleInPass(e, s) ? s : nullptr;
}

int undefined(Engine& e, std::string_view text, std::size_t offset) {
  e.error.recordName(nameAt(text, offset));
  e.error.set(engine::kUndefined);
  engine::notePlace(e, text.data() + offset);
  return 1;
}

// Where the level that opens at offset begins its group: its "(".
std::size_t nameEnd(std::string_view text, std::size_t offset) {
  return offset + levelNameLength(text, offset);
}

// A compiled ")" failed: the failure is placed as the interpreter places it,
// with the places the program does not keep found again in the text.
int placeGroupFailure(Engine& e, const Machine& m, std::string_view text) {
  if (!e.error.diag.failedMark) return 1;  // a function's failure placed itself
  const Level& level = m.levels[m.levelCount - 1];  // the group that failed is still open
  std::size_t from = nameEnd(text, level.nameOffset) + 1;
  std::size_t closeAt = from;
  for (int depth = 0; closeAt < text.size(); ++closeAt) {
    char c = text[closeAt];
    if (c == ')' && depth-- == 0) break;
    if (c == '(') ++depth;
  }
  return placeFoldFailure(e, text, from, closeAt);
}

// ---- The streaming fold ------------------------------------------------------
//
// A program that never asks the host runs first without the operation list:
// each node is folded into its level the moment it comes, by the same steps
// in the same order as the one-walk fold of the level would take them, so a
// program that succeeds gets the same bits.  It writes nothing but its
// result; at the first sign of a failure (a name not visible, a fold or a
// built-in that fails, a failure of the grammar) it gives up and the
// program runs again on the operation list, which reports the failure as
// the interpreter does.

// A node joins the level: the loop body of the one-walk fold.  The state
// of the innermost level stays in registers; only its arguments and the
// levels around it are in memory.
[[gnu::always_inline]] inline bool feed(LevelState& level, double* arguments, char mark,
                                        double value) {
  Term& t = level.term;
  if (level.first) {
    if (mark == '^' || mark == '*' || mark == '/') return false;
    t = Term{mark, 0, 0.0, value};
    level.first = false;
    return true;
  }
  if (mark == '^') {
    if (foldPower(mark, t.factor, value) != 0) return false;
    t.factor = value;
    return true;
  }
  if (!closeFactor(t)) return false;
  if (mark == '*' || mark == '/') {
    t.joint = mark;
  } else {
    addTerm(arguments, level.running, level.count, t.mark, t.value);
    t.mark = mark;
    t.joint = 0;
  }
  t.factor = value;
  return true;
}

[[gnu::always_inline]] inline bool finishLevel(LevelState& level, double* arguments,
                                               double& result) {
  if (!level.first) {
    if (!closeFactor(level.term)) return false;
    addTerm(arguments, level.running, level.count, level.term.mark, level.term.value);
  }
  result = level.running;
  return true;
}

LevelState freshLevel(char callMark) {
  LevelState level;
  level.running = 0.0;
  level.count = 0;
  level.first = true;
  level.callMark = callMark;
  return level;
}

// The level above the open ones, made when first needed: storage stays.
// Null without memory for it; the operation list then takes over.
FastLevel* levelAt(Machine& m, std::size_t depth) {
  if (depth >= m.fast.size()) {
    try {
      m.fast.resize(2 * depth + 8);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return &m.fast[depth];
}

// True with value set when the program ran through.
bool runStreaming(Engine& e, Machine& m, Program& p, std::string_view text, double& value) {
  const double* numbers = p.numbers();
  std::size_t depth = 0;
  FastLevel* frame = levelAt(m, 0);
  if (!frame) return false;
  double* arguments = frame->arguments;
  LevelState level = freshLevel(0);
  std::size_t name = 0;  // the bound symbol of the next kPushName
  const Op* end = p.ops() + p.opCount();
  for (const Op* op = p.ops(); op != end; ++op) {
    switch (op->kind) {
      case kPushNumber:
        if (!feed(level, arguments, op->mark, numbers[op->arg])) return false;
        break;
      case kPushName: {
        const symbols::Symbol* s = resolve(e, p, text, name++);
        if (!s || !feed(level, arguments, op->mark, s->value)) return false;
        break;
      }
      case kOpen:
        frame->saved = level;
        frame = levelAt(m, ++depth);
        if (!frame) return false;
        arguments = frame->arguments;
        level = freshLevel(op->mark);
        feed(level, arguments, '.', 0.0);  // the group node
        break;
      case kClose: {
        double result = 0.0;
        if (!finishLevel(level, arguments, result)) return false;
        if (op->arg != kPlainGroup &&
            !evaluateBuiltin(e, op->arg, result, arguments, level.count, result))
          return false;
        char callMark = level.callMark;
        frame = &m.fast[--depth];
        arguments = frame->arguments;
        level = frame->saved;
        if (!feed(level, arguments, callMark, result)) return false;
        break;
      }
      case kFail:
        return false;
    }
  }
  return depth == 0 && finishLevel(level, arguments, value);
}

int execute(Engine& e, Machine& m, Program& p, std::string_view text, double* value) {
  const double* numbers = p.numbers();
  std::size_t name = 0;
  const Op* end = p.ops() + p.opCount();
  for (const Op* op = p.ops(); op != end; ++op) {
    switch (op->kind) {
      case kPushNumber:
        m.append(op->mark, numbers[op->arg]);
        break;
      case kPushName: {
        const symbols::Symbol* s = resolve(e, p, text, name++);
        if (!s) return undefined(e, text, op->arg);
        m.append(op->mark, s->value);
        break;
      }
      case kOpen:  // the level's name length is found again only when needed
        m.append(op->mark, 0.0);
        m.openLevel(op->arg, 0);
        m.append('(', 0.0);
        break;
      case kClose:
        if (reduceCompiledGroup(e, m, op->arg, text)) return placeGroupFailure(e, m, text);
        break;
      case kFail:
        e.error.set(static_cast<unsigned char>(op->mark));
        engine::notePlace(e, text.data() + op->arg);
        return 1;
    }
  }
  double result = 0.0;
  if (evaluateLevel(e, m, 0, &result))
    return placeLevelFailure(e, text, m.levelCount > 0 ? nameEnd(text, m.levels[0].nameOffset) : 0);
  *value = result;
  return 0;
}

}  // namespace

int runProgram(Engine& e, Program& program, std::string_view text, double* value) {
  *value = 0.0;
  Running running(e);
  Machine& m = running.machine();
  double result = 0.0;
  if (!program.asksHost() && runStreaming(e, m, program, text, result)) {
    *value = result;
    return 0;
  }
  m.prepare(program.textLength());
  int status = execute(e, m, program, text, value);
  m.nodeCount = m.levelCount = 0;  // on failure the rest of the list is released
  return status;
}

}  // namespace rfsym::expression
