#include "engine/engine.h"

namespace rfsym {

Engine& defaultEngine() {
  static Engine instance;
  return instance;
}

void resetEngine() { defaultEngine() = Engine(); }

}  // namespace rfsym
