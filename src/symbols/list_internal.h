// List routines shared by the files of the symbol table; no other
// subsystem uses them.
#pragma once

#include "symbols/symbol_list.h"

namespace rfsym::symbols {

// Destroys every symbol of l and empties its anchors and indexes.
void destroySymbols(SymbolList& l);
// Makes l.positions and every member's position match the list order.
void refreshPositions(SymbolList& l);
// Takes s out of l; s keeps its own links.
void unlinkSymbol(SymbolList& l, Symbol* s);
// Links s by insert mode 0, 1 or 2; false (nothing linked) for another mode.
bool linkByMode(Engine& e, Symbol* s, int mode);

}  // namespace rfsym::symbols
