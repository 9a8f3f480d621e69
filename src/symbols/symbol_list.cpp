// The ordered list of a set: linking, unlinking, lookup by name and by
// position, emptying.  Everything works on the working state's list.
#include <iterator>
#include <new>

#include "frequency/frequency.h"
#include "engine/codes.h"
#include "engine/engine.h"
#include "symbols/list_internal.h"
#include "symbols/symbols.h"

namespace rfsym::symbols {

SymbolList::~SymbolList() { destroySymbols(*this); }

// ---- Indexes ----------------------------------------------------------------

namespace {

// Empties the anchors and indexes without touching the symbols.
void forgetSymbols(SymbolList& l) {
  l.first = l.current = l.last = nullptr;
  l.names.clear();
  std::vector<Symbol*>().swap(l.positions);
  l.positionsFresh = true;
  l.count = 0;
  l.settled = false;
  l.pending = nullptr;
  std::vector<Symbol*>().swap(l.live);
  l.dependencies.clear();  // its symbols may be gone: the next read starts afresh
}

// Grows the indexes before a link, so that linking itself cannot fail
// half-way and leave the chain and its indexes apart.
void reserveOneMore(SymbolList& l) {
  l.names.reserveOneMore();
  if (l.positionsFresh && l.positions.size() == l.positions.capacity())
    l.positions.reserve(l.positions.empty() ? 16 : 2 * l.positions.size());
}

// An append keeps a fresh position index fresh; any other change stales it.
void notePlaced(SymbolList& l, Symbol* s) {
  if (l.positionsFresh && s == l.last) {
    s->position = l.count;
    l.positions.push_back(s);
  } else {
    l.positionsFresh = false;
  }
  ++l.count;
  if (!s->name.empty()) l.names.insert(s);
}

}  // namespace

void destroySymbols(SymbolList& l) {
  for (Symbol* s = l.first; s;) {
    Symbol* n = s->next;
    delete s;
    s = n;
  }
  forgetSymbols(l);
}

// Rebuilds the position index after a structural change, once, on demand.
void refreshPositions(SymbolList& l) {
  if (l.positionsFresh) return;
  l.positions.clear();
  l.positions.reserve(static_cast<std::size_t>(l.count));
  int i = 0;
  for (Symbol* s = l.first; s; s = s->next, ++i) {
    s->position = i;
    l.positions.push_back(s);
  }
  l.positionsFresh = true;
}

// ---- Lookup -----------------------------------------------------------------

namespace {

// The first symbol named name from the first one on, stopping after the
// boundary symbol when there is one.
Symbol* walkFor(SymbolList& l, std::string_view name, const Symbol* boundary) {
  for (Symbol* s = l.first; s; s = s->next) {
    if (s->name == name) return s;
    if (s == boundary) break;
  }
  return nullptr;
}

const Symbol* boundaryOf(const Engine& e) {
  return e.recalculation ? symbolOf(e.recalculation->boundary) : nullptr;
}

// Is s at or before the boundary?  A running recalculation stamps each
// symbol with its pass number as it reaches it, so the stamp answers at
// once; a boundary that the pass has not reached is checked by walking.
bool visible(Engine& e, SymbolList& l, const Symbol* s) {
  const Recalculation* r = e.recalculation;
  if (!r || !r->boundary) return true;
  const Symbol* boundary = symbolOf(r->boundary);
  if (r->byPosition && l.positionsFresh) return s->position <= boundary->position;
  if (r->pass != 0 && boundary->pass == r->pass) return s->pass == r->pass;
  return walkFor(l, s->name, boundary) == s;
}

}  // namespace

bool visibleInPass(Engine& e, const Symbol* s) { return visible(e, e.list(), s); }

}  // namespace rfsym::symbols

// The expression engine's resolver: the slots are the symbols.
namespace rfsym::expression {

Slot* findSlot(Engine& e, std::string_view name, std::uint64_t hash) {
  return symbols::slotOf(e.list().names.find(name, hash));
}

const Slot* findVisibleSlot(Engine& e, std::string_view name, std::uint64_t hash) {
  return symbols::slotOf(symbols::findSymbol(e, name, hash));
}

bool slotVisible(Engine& e, const Slot* s) {
  return symbols::visibleInPass(e, symbols::symbolOf(s));
}

}  // namespace rfsym::expression

namespace rfsym::symbols {

void noteNamesChanged(Engine& e) {
  SymbolList& l = e.list();
  l.epoch = ++e.epochCount;
  l.settled = false;
  l.pending = nullptr;
}

void setExpressionText(Engine& e, Symbol& s, std::string_view text) {
  s.expression.assign(text.data(), text.size());
  s.program = expression::Program();
  noteNamesChanged(e);
}

Symbol* findSymbol(Engine& e, std::string_view name) { return findSymbol(e, name, nameHash(name)); }

Symbol* findSymbol(Engine& e, std::string_view name, std::uint64_t hash) {
  SymbolList& l = e.list();
  if (name.empty()) return walkFor(l, name, boundaryOf(e));  // unnamed: not indexed
  Symbol* s = l.names.find(name, hash);
  return s && visible(e, l, s) ? s : nullptr;
}

Symbol* symbolAt(Engine& e, int position) {
  SymbolList& l = e.list();
  if (position <= 0) return l.first;
  if (position >= l.count) return nullptr;
  refreshPositions(l);
  return l.positions[static_cast<std::size_t>(position)];
}

// A symbol that is not in the list stands, by this rule, at the count.
int indexOfSymbol(Engine& e, const Symbol* s) {
  SymbolList& l = e.list();
  if (!s) return l.count;
  refreshPositions(l);
  auto at = static_cast<std::size_t>(s->position);
  return at < l.positions.size() && l.positions[at] == s ? s->position : l.count;
}

int symbolCount(Engine& e) { return e.list().count; }

// ---- Linking ----------------------------------------------------------------

Symbol* newSymbolRecord() { return new (std::nothrow) Symbol; }

// Links an unlinked s next to anchor (the last symbol when null); s becomes
// current when the anchor was current, and always in an empty list.
void linkSymbol(Engine& e, Symbol* anchor, Symbol* s, bool after) {
  SymbolList& l = e.list();
  reserveOneMore(l);
  if (!anchor) anchor = l.last;
  if (!l.first) {
    s->prev = s->next = nullptr;
    l.first = l.last = l.current = s;
  } else if (after) {
    s->prev = anchor;
    s->next = anchor->next;
    (anchor->next ? anchor->next->prev : l.last) = s;
    anchor->next = s;
  } else {
    s->next = anchor;
    s->prev = anchor->prev;
    (anchor->prev ? anchor->prev->next : l.first) = s;
    anchor->prev = s;
  }
  if (anchor == l.current) l.current = s;
  notePlaced(l, s);
  noteNamesChanged(e);
}

// Takes s out of the list; s keeps its own links so that it can be put back.
void unlinkSymbol(SymbolList& l, Symbol* s) {
  (s->prev ? s->prev->next : l.first) = s->next;
  (s->next ? s->next->prev : l.last) = s->prev;
  if (!s->name.empty()) l.names.erase(s);
  --l.count;
  l.positionsFresh = false;
}

namespace {

// Insert mode -> anchor and side; other modes link nothing.
struct Placement {
  Symbol* SymbolList::*anchor;
  bool after;
};
constexpr Placement kPlacements[] = {
    {&SymbolList::current, false},  // 0: before the current symbol
    {&SymbolList::current, true},   // 1: after the current symbol
    {&SymbolList::last, true},      // 2: after the last symbol
};

}  // namespace

bool linkByMode(Engine& e, Symbol* s, int mode) {
  if (mode < 0 || mode >= static_cast<int>(std::size(kPlacements))) return false;
  const Placement& p = kPlacements[mode];
  linkSymbol(e, e.list().*p.anchor, s, p.after);
  return true;
}

Symbol* newEmptySymbol(Engine& e, int mode) {
  Symbol* s = newSymbolRecord();
  if (!s) {
    e.error.set(engine::kNoMemory);
    return nullptr;
  }
  s->hasExpression = true;  // the empty text
  if (!linkByMode(e, s, mode)) {
    delete s;  // an unknown mode links nothing, and an unlinked record has no owner
    return nullptr;
  }
  return s;
}

void renameSymbol(Engine& e, Symbol* s, std::string_view name) {
  NameIndex& names = e.list().names;
  if (!s->name.empty()) names.erase(s);
  s->program = expression::Program();  // a renamed symbol is redefined or cleared next
  s->name.assign(name.data(), name.size());
  if (!s->name.empty()) names.insert(s);
  noteNamesChanged(e);
}

// ---- Removal ----------------------------------------------------------------

namespace {

// Links a removed s back where it was and makes it current.
void putBack(Engine& e, Symbol* s, bool wasLast) {
  SymbolList& l = e.list();
  linkSymbol(e, l.current, s, wasLast);
  l.current = s;
}

}  // namespace

// Removes the current symbol unless the set no longer recalculates without
// it; then it goes back to its place, current, with the values restored.
int removeCurrentSymbol(Engine& e) {
  SymbolList& l = e.list();
  Symbol* s = l.current;
  if (!s) return 0;
  const bool wasLast = s->next == nullptr;
  const bool settledWithout = l.settled && l.pending == s;  // the others never met it
  unlinkSymbol(l, s);
  noteNamesChanged(e);
  l.settled = settledWithout;
  l.current = wasLast ? s->prev : s->next;
  int failed = 0;
  try {
    failed = recalculateAll(e);
  } catch (...) {
    putBack(e, s, wasLast);  // the list keeps its owner's duty
    throw;
  }
  if (!failed) {
    delete s;
    return 0;
  }
  putBack(e, s, wasLast);
  recalculateAll(e);
  e.error.set(engine::kNotDeleted);
  return 1;
}

void clearSymbolList(Engine& e) {
  noteNamesChanged(e);
  destroySymbols(e.list());
  frequency::clearFreqTables(e);
}

}  // namespace rfsym::symbols
