// Engines of the host's own: each is a separate engine object with its own
// set table, unit codes, last error and callbacks.
#include <new>

#include "engine/engine.h"
#include "rfsym.h"

using rfsym::Engine;

extern "C" {

// Null when memory runs out; nothing else can fail.
rfsym_engine* rfsym_engine_new(void) {
  try {
    return rfsym::toHandle(*new Engine());
  } catch (...) {
    return nullptr;
  }
}

// Every set of the engine goes with it, unsaved; a null engine is ignored.
void rfsym_engine_free(rfsym_engine* engine) { delete rfsym::fromHandle(engine); }

}  // extern "C"
