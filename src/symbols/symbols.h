// The symbol table's operations on the current set (the working state).
#pragma once

#include <string>
#include <string_view>

#include "symbols/symbol_list.h"

namespace rfsym::symbols {

// Insert modes: before / after the current symbol, after the last symbol, in
// place of the current symbol.
enum InsertMode : int { kBefore = 0, kAfter = 1, kAppend = 2, kInPlace = 3 };

// ---- The list ---------------------------------------------------------------

// The first symbol named name that the lookup boundary leaves visible.
SmbS* findSymbol(Engine& e, std::string_view name);
// The symbol at a 0-based position; negative positions give the first one.
SmbS* symbolAt(Engine& e, int position);
// Steps from the first symbol to s; the count for a symbol not in the list.
int indexOfSymbol(Engine& e, const SmbS* s);
int symbolCount(Engine& e);
SmbS* newSymbolRecord();
void linkSymbol(Engine& e, SmbS* anchor, SmbS* s, bool after);
SmbS* newEmptySymbol(Engine& e, int mode);
int removeCurrentSymbol(Engine& e);
// Empties the working list; with release the symbols and the cached
// frequency tables are destroyed, without it they are only detached.
void clearSymbolList(Engine& e, bool release);
// Changes a symbol's name, keeping the name index in step.
void renameSymbol(Engine& e, SmbS* s, std::string_view name);

// ---- Definitions ------------------------------------------------------------

int defineSymbol(Engine& e, const char* text, int mode);
int insertDefinition(Engine& e, const char* text, int mode);
int redefineCurrentSymbol(Engine& e, const char* text);
int recalculateAll(Engine& e);
bool isBasic(Engine& e, const SmbS* s);

// ---- Files ------------------------------------------------------------------

void readSymbolFile(Engine& e, const std::string& fileName);
// True when the whole file reached the disk; a failed save leaves the old
// file as it was.
bool writeSymbolFile(Engine& e, const std::string& fileName);

}  // namespace rfsym::symbols
