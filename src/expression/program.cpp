// Programs: packing the compiler's record into one block, and running it on
// the operation list exactly as the interpreter would have.
#include <cstring>

#include "engine/codes.h"
#include "engine/engine.h"
#include "expression/evaluator.h"
#include "expression/program.h"
#include "expression/program_builder.h"
#include "expression/running.h"
#include "symbols/symbols.h"

namespace rfsym::expression {

Program ProgramBuilder::build(const std::vector<double>& numbers,
                              const std::vector<NameSlice>& names, const std::vector<Op>& ops,
                              std::size_t textLength) {
  Program p;
  p.numberCount_ = static_cast<std::uint16_t>(numbers.size());
  p.nameCount_ = static_cast<std::uint16_t>(names.size());
  p.opCount_ = static_cast<std::uint16_t>(ops.size());
  p.textLength_ = static_cast<std::uint16_t>(textLength);
  static const std::uint16_t freq = builtinCode("FREQ"), freqTab = builtinCode("FREQTAB");
  for (const Op& op : ops)
    if (op.kind == kClose && (op.arg == freq || op.arg == freqTab || op.arg == kUnknownBuiltin))
      p.textLength_ |= Program::kAsksHost;
  p.block_ = std::make_unique<std::uint64_t[]>(p.blockWords());
  if (!numbers.empty())
    std::memcpy(p.block_.get(), numbers.data(), numbers.size() * sizeof(double));
  symbols::Symbol** bound = p.bound();
  for (std::size_t i = 0; i < names.size(); ++i) bound[i] = nullptr;
  if (!names.empty())
    std::memcpy(const_cast<NameSlice*>(p.names()), names.data(), names.size() * sizeof(NameSlice));
  std::memcpy(const_cast<Op*>(p.ops()), ops.data(), ops.size() * sizeof(Op));
  return p;
}

namespace {

std::string_view nameOf(const Program& p, std::string_view text, std::size_t i) {
  const NameSlice& n = p.names()[i];
  return text.substr(n.offset, n.length);
}

// Every name looked up again in the list as it is now.
[[gnu::noinline]] void bind(Engine& e, Program& p, std::string_view text) {
  symbols::SymbolList& l = e.list();
  symbols::Symbol** bound = p.bound();
  for (std::size_t i = 0; i < p.nameCount(); ++i) bound[i] = l.names.find(nameOf(p, text, i));
  p.epoch = l.epoch;
}

// The symbol a name means now: the lookup of the interpreter, with the
// index's answer kept while the list's names stay as they were.  Checked at
// each name, since a host callback may change the set half-way.
symbols::Symbol* resolve(Engine& e, Program& p, std::string_view text, std::size_t i) {
  if (p.epoch != e.list().epoch) bind(e, p, text);
  symbols::Symbol* s = p.bound()[i];
  if (s && e.recalculation && !symbols::visibleInPass(e, s)) return nullptr;
  return s;
}

int undefined(Engine& e, const Program& p, std::string_view text, std::size_t i) {
  e.error.set(engine::kUndefined);
  e.error.recordName(nameOf(p, text, i));
  return 1;
}

int execute(Engine& e, Machine& m, Program& p, std::string_view text, double* value) {
  const double* numbers = p.numbers();
  for (const Op* op = p.ops();; ++op) {
    switch (op->kind) {
      case kPushNumber:
        m.append(op->mark, numbers[op->arg]);
        break;
      case kPushName: {
        const symbols::Symbol* s = resolve(e, p, text, op->arg);
        if (!s) return undefined(e, p, text, op->arg);
        m.append(op->mark, s->value);
        break;
      }
      case kOpen:
        m.append(op->mark, 0.0);
        m.openLevel(0, 0);
        m.append('(', 0.0);
        break;
      case kClose:
        if (reduceCompiledGroup(e, m, op->arg)) return 1;
        break;
      case kFail:
        e.error.set(op->arg);
        return 1;
      case kFinish: {
        double result = 0.0;
        if (evaluateLevel(e, m, 0, &result)) return 1;
        *value = result;
        return 0;
      }
    }
  }
}

}  // namespace

int runProgram(Engine& e, Program& program, std::string_view text, double* value) {
  *value = 0.0;
  Running running(e);
  Machine& m = running.machine();
  m.prepare(program.textLength());
  int status = execute(e, m, program, text, value);
  m.nodeCount = m.levelCount = 0;  // on failure the rest of the list is released
  return status;
}

}  // namespace rfsym::expression
