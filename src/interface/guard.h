// The boundary between the C interface and the engine: no exception crosses
// it, and misuse gets a status of its own.
#pragma once

#include <new>

#include "engine/codes.h"
#include "engine/engine.h"

namespace rfsym::interface {

// The exports speak in the engine's codes and set table.
using namespace rfsym::engine;

// Runs body and turns an escaping exception into a failure status: memory
// exhaustion leaves code 18 in the last error.
template <class Body>
int guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    defaultEngine().error.set(kNoMemory);
  } catch (...) {
    defaultEngine().error.set(kNoMemory);
  }
  return kFailed;
}

// A null pointer where the library must write, or a size below 1: status
// 34.  The last error keeps what it held, so that a host that checks its
// arguments badly does not lose the reason of the failure before.
inline int misuse() { return kMisuse; }

}  // namespace rfsym::interface
