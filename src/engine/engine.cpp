#include "engine/engine.h"

#include <new>

#include "symbols/symbols.h"

namespace rfsym {

void clearWorkingRecord(Engine& e) { symbols::clearSymbolList(e); }

Engine& defaultEngine() {
  static Engine instance;
  return instance;
}

// The engine points into itself (the scratch record), so it is made afresh
// in place rather than assigned.
void resetEngine() {
  Engine& e = defaultEngine();
  e.~Engine();
  new (&e) Engine();
}

}  // namespace rfsym
