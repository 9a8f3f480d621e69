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
// Inside an export of its own (its frequency callback called it) the
// engine is still in use: the outermost export releases it on its way out.
void rfsym_engine_free(rfsym_engine* engine) {
  Engine* e = rfsym::fromHandle(engine);
  if (!e) return;
  if (e->calls > 0) {
    e->freeWhenDone = true;
    return;
  }
  delete e;
}

}  // extern "C"
