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

// A null pointer where the library must write: status 34, kept in the last
// error too.
inline int misuse() {
  defaultEngine().error.set(kMisuse);
  return kMisuse;
}

}  // namespace rfsym::interface
