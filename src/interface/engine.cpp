#include "interface/engine.h"

#include <new>

namespace rfsym {

Engine& engine() {
  static Engine instance;
  return instance;
}

// The engine points into itself (the scratch record), so it is made afresh
// in place rather than assigned.
void resetEngine() {
  Engine& e = engine();
  e.~Engine();
  new (&e) Engine();
}

}  // namespace rfsym
