#include "engine/diagnostics.h"

#include <cstdint>

#include "language/characters.h"
#include "engine/codes.h"

namespace rfsym::engine {

namespace {

// Compared as addresses: the place may belong to another text altogether.
bool within(const char* p, const char* begin, std::size_t size) {
  auto at = reinterpret_cast<std::uintptr_t>(p), start = reinterpret_cast<std::uintptr_t>(begin);
  return p && at >= start && at - start <= size;
}

bool keptByte(char c) { return !isBlank(c); }

}  // namespace

void notePlace(Engine& e, const char* at) {
  Diagnostics& d = e.error.diag;
  d.clean = false;
  d.where = at;
  if (!e.recalculation || !e.recalculation->boundary) return;
  const symbols::Symbol* s = symbols::symbolOf(e.recalculation->boundary);
  d.symbol = s->name;
  const std::string& text = s->expression;
  d.offset = within(at, text.data(), text.size()) ? static_cast<int>(at - text.data()) : -1;
  d.inStored = true;
  d.where = nullptr;  // placed already
}

int offsetInOriginal(std::string_view original, std::size_t index) {
  std::size_t kept = 0, after = 0;
  for (std::size_t i = 0; i < original.size() && original[i] != ';'; ++i) {
    if (!keptByte(original[i])) continue;
    if (kept++ == index) return static_cast<int>(i);
    after = i + 1;
  }
  return static_cast<int>(after);
}

void mapPlace(Engine& e, const char* read, std::size_t size, std::string_view original) {
  Diagnostics& d = e.error.diag;
  if (!d.where) return;
  if (within(d.where, read, size)) {
    d.offset = offsetInOriginal(original, static_cast<std::size_t>(d.where - read));
    d.inStored = false;
  }
  d.where = nullptr;  // the copy may go away: the pointer is not kept
}

int refuseBlank(Engine& e) {
  e.error.diag.clear();
  e.error.set(kBlank);
  return kBlank;
}

}  // namespace rfsym::engine
