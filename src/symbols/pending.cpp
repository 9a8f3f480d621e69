// Placeholder list routines until the symbol table lands; linear and plain.
#include "interface/engine.h"
#include "symbols/symbols.h"
#include "frequency/frequency.h"

namespace rfsym::symbols {

SymbolList::~SymbolList() {
  for (SmbS* s = first; s;) {
    SmbS* n = s->next;
    delete s;
    s = n;
  }
}

SmbS* findSymbol(Engine& e, std::string_view name) {
  for (SmbS* s = e.list().first; s; s = s->next) {
    if (s->name == name) return s;
    if (s == e.boundary) break;
  }
  return nullptr;
}

SmbS* symbolAt(Engine& e, int position) {
  SmbS* s = e.list().first;
  for (int i = 0; s && i < position; ++i) s = s->next;
  return s;
}

int indexOfSymbol(Engine& e, const SmbS* s) {
  int i = 0;
  for (SmbS* p = e.list().first; p && p != s; p = p->next) ++i;
  return i;
}

int symbolCount(Engine& e) { return indexOfSymbol(e, nullptr); }

void clearSymbolList(Engine& e, bool release) {
  SymbolList& l = e.list();
  if (release) {
    for (SmbS* s = l.first; s;) {
      SmbS* n = s->next;
      delete s;
      s = n;
    }
    frequency::clearFreqTables(e);
  }
  l.first = l.current = l.last = nullptr;
}

int recalculateAll(Engine&) { return 0; }
void readSymbolFile(Engine& e, const std::string&) { clearSymbolList(e, true); }
bool writeSymbolFile(Engine&, const std::string&) { return false; }

}  // namespace rfsym::symbols
