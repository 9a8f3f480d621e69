#include "interface/engine.h"

namespace rfsym {

Engine& engine() {
  static Engine instance;
  return instance;
}

void resetEngine() { engine() = Engine(); }

}  // namespace rfsym
