// The engine object: every piece of state of one engine.  Subsystems work on
// the engine they are handed; the exports are thin functions over one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "expression/host_functions.h"
#include "expression/machine.h"
#include "expression/names.h"
#include "expression/text_cache.h"
#include "frequency/freq_cache.h"
#include "rfsym.h"
#include "engine/errors.h"
#include "language/limits.h"
#include "symbols/read_report.h"
#include "symbols/symbol_list.h"

namespace rfsym {

namespace engine {

// One open set: its file name, the anchors of its list and its cache, and
// what its last read of a symbol file did.
struct SetRecord {
  std::string fileName;
  symbols::SymbolList list;
  frequency::FreqCache cache;
  symbols::ReadReport report;
};

// The kMaxSets slots.  The working state is the current record's list and cache;
// while no set is current it is a scratch record that belongs to no set and
// never has a file name.  The scratch record is held in place, so that
// making a table allocates nothing; it points into itself and so is neither
// copied nor moved.
struct SetTable {
  std::array<std::unique_ptr<SetRecord>, kMaxSets> slots;
  int current = -1;
  SetRecord scratch;
  SetRecord* working = &scratch;
};

// The frequencies the host already gave an evaluation whose program gave
// up part-way: the interpreter, reading the text again, takes them in turn
// before it asks the host, so that the host is asked as often as ever.
struct HeardFrequencies {
  const double* values = nullptr;
  int count = 0;
  int failure = 0;  // after them the host gave no frequency: the code it failed with
};

}  // namespace engine

struct Engine {
  engine::ErrorState error;
  engine::SetTable sets;
  int units[kUnitCount] = {-1, -1, -1, -1, -1};
  const expression::Scope* recalculation = nullptr;  // the running one, if any
  std::uint64_t passCount = 0;  // numbers the recalculations: stamps never repeat
  std::uint64_t epochCount = 0;  // hands out the lists' epochs: none is given twice
  symbols::PassMode passMode = symbols::PassMode::kIncremental;
  int callbackDepth = 0;        // the host's frequency callbacks running, one inside another
  std::uint64_t callbackRefusals = 0;  // callbacks refused for depth so far
  int calls = 0;                // exports running on the engine, one inside another
  bool freeWhenDone = false;    // released once the outermost export returns
  frequency::Callbacks callbacks;
  engine::HeardFrequencies heard;
  expression::Machine machine;
  expression::TextCache texts;  // the programs of the host's texts
  // Whether host texts are run from kept programs; the tests turn it off to
  // hold the kept programs to the text read afresh.
  bool keepHostTexts = true;
  expression::HostFunctions functions;  // the functions the host registered
  expression::FunctionCalls functionCalls;


  symbols::SymbolList& list() { return sets.working->list; }
  frequency::FreqCache& cache() { return sets.working->cache; }
  const std::string& fileName() const { return sets.working->fileName; }
  // What the expression engine's resolver asks of the working list: its
  // names' epoch, and whether its positions answer a scope.
  std::uint64_t namesEpoch() const { return sets.working->list.epoch; }
  bool positionsFresh() const { return sets.working->list.positionsFresh; }
  // A slot's value and marks: the slots are the symbols.
  static double slotValue(const expression::Slot* s) { return symbols::symbolOf(s)->value; }
  static std::uint64_t slotPass(const expression::Slot* s) { return symbols::symbolOf(s)->pass; }
  static int slotPosition(const expression::Slot* s) { return symbols::symbolOf(s)->position; }
  // expression::findVisibleSlot, with its common case inline: while no
  // scope is set every symbol the index holds is visible, so the index
  // answers alone.  The interpreter asks it for every name it reads.
  const expression::Slot* visibleSlot(std::string_view name, std::uint64_t hash) {
    if (recalculation || name.empty()) return expression::findVisibleSlot(*this, name, hash);
    return symbols::slotOf(list().names.find(name, hash));
  }
  bool inCallback() const { return callbackDepth > 0; }
};

// A C handle is the engine object itself, opaque to the host.  A null
// handle gives a null engine.
inline Engine* fromHandle(rfsym_engine* handle) { return reinterpret_cast<Engine*>(handle); }
inline rfsym_engine* toHandle(Engine& e) { return reinterpret_cast<rfsym_engine*>(&e); }

// Empties the working record: its symbols and its frequency tables go, and
// the names it held are changed.  The aggregate does it because it holds
// the symbol list and the cache by value; the set table, below the symbols,
// calls it when the scratch record is left.
void clearWorkingRecord(Engine& e);

// The process's default engine, which the 54 plain exports use.  Only the
// interface layer and test programs reach it.  Making an engine allocates
// nothing, so the first call into the library cannot fail before its
// exception guard is in place.
Engine& defaultEngine();

}  // namespace rfsym

namespace rfsym {
// Puts the engine back into its state at load time, releasing every set.
// For test programs; the library never calls it.
void resetEngine();
}  // namespace rfsym
