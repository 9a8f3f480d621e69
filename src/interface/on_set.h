// The shape every export that names a set shares: no exception escapes, the
// set is selected first, and an index that names no open set answers 32.
#pragma once

#include <cstring>
#include <string_view>

#include "engine/codes.h"
#include "interface/guard.h"
#include "engine/set_table.h"

namespace rfsym::interface {

template <class Body>
int onSet(rfsym_engine* handle, int set, Body&& body) {
  return guarded(handle, [&](Engine& e) -> int {
    if (!selectSet(e, set)) return kBadSet;
    return body(e);
  });
}

// The shape of every export that changes or releases a set: while the
// host's frequency callback runs inside an evaluation, it answers 1 with
// code 27 before anything is selected or changed, so the evaluation never
// loses what it stands on.  Exports that read, evaluate (each evaluation
// has storage of its own) or make a new set still work.
inline bool refusedDuringEvaluation(Engine& e) {
  if (!e.inCallback()) return false;
  e.error.set(kDuringEvaluation);
  return true;
}

template <class Body>
int onSetChanging(rfsym_engine* handle, int set, Body&& body) {
  return guarded(handle, [&](Engine& e) -> int {
    if (refusedDuringEvaluation(e)) return kFailed;
    if (!selectSet(e, set)) return kBadSet;
    return body(e);
  });
}

// A null text given to an export reads as the empty text.
inline std::string_view textOf(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

// Copies at most size bytes of text into out and zeroes the rest of the
// size bytes, so that no byte of the caller's buffer is left as it was.
inline void fillBuffer(char* out, std::size_t size, std::string_view text) {
  std::size_t n = text.size() < size ? text.size() : size;
  std::memcpy(out, text.data(), n);
  std::memset(out + n, 0, size - n);
}

}  // namespace rfsym::interface
