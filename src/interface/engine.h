// The one engine object: every piece of process-wide state of the library.
// The exports are thin functions over it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "expression/machine.h"
#include "frequency/freq_cache.h"
#include "interface/errors.h"
#include "interface/limits.h"
#include "symbols/symbol_list.h"

namespace rfsym {

namespace interface {

// One open set: its file name and the anchors of its list and its cache.
struct TSymbols {
  std::string fileName;
  symbols::SymbolList list;
  frequency::FreqCache cache;
};

// The 256 slots.  The working state is the current record's list and cache;
// while no set is current it is a scratch record that belongs to no set.
struct SetTable {
  std::array<std::unique_ptr<TSymbols>, kMaxSets> slots;
  int current = -1;
  std::unique_ptr<TSymbols> scratch = std::make_unique<TSymbols>();
  TSymbols* working = scratch.get();
};

}  // namespace interface

struct Engine {
  interface::ErrorState error;
  interface::SetTable sets;
  int units[kUnitCount] = {-1, -1, -1, -1, -1};
  const symbols::SmbS* boundary = nullptr;  // lookup boundary during a recalculation
  std::uint64_t pass = 0;                   // number of the running recalculation
  bool reading = false;                     // a symbol file is being read
  bool inCallback = false;                  // the host's frequency callback runs
  frequency::Callbacks callbacks;
  expression::Machine machine;

  symbols::SymbolList& list() { return sets.working->list; }
  frequency::FreqCache& cache() { return sets.working->cache; }
  const std::string& fileName() const { return sets.working->fileName; }
};

// The library's engine.
Engine& engine();

}  // namespace rfsym

namespace rfsym {
// Puts the engine back into its state at load time, releasing every set.
// For test programs; the library never calls it.
void resetEngine();
}  // namespace rfsym
