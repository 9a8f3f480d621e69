// The boundary between the C interface and the engine: no exception crosses
// it, a null engine is misuse, and misuse gets a status of its own.
#pragma once

#include <new>

#include "engine/codes.h"
#include "engine/engine.h"
#include "rfsym.h"

namespace rfsym::interface {

// The exports speak in the engine's codes and set table.
using namespace rfsym::engine;

// The engine behind the process's plain exports.
inline rfsym_engine* defaultHandle() { return toHandle(defaultEngine()); }

// Runs body on the handle's engine and turns an escaping exception into a
// failure status: memory exhaustion leaves code 18 in the last error.  A
// null handle is misuse, with no engine to keep it.  The exports running
// on the engine are counted: an engine released from inside its own
// callback goes when the outermost of them returns (see rfsym_engine_free).
template <class Body>
int guarded(rfsym_engine* handle, Body&& body) noexcept {
  Engine* e = fromHandle(handle);
  if (!e) return kMisuse;
  int status = kFailed;
  ++e->calls;
  try {
    status = body(*e);
  } catch (const std::bad_alloc&) {
    e->error.set(kNoMemory);
  } catch (...) {
    e->error.set(kNoMemory);
  }
  if (--e->calls == 0 && e->freeWhenDone) delete e;
  return status;
}

// A null pointer where the library must write, or a size below 1: status
// 34.  The last error keeps what it held, so that a host that checks its
// arguments badly does not lose the reason of the failure before.
inline int misuse() { return kMisuse; }

}  // namespace rfsym::interface
