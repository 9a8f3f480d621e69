// The symbol table's operations on the current set (the working state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/textfile.h"
#include "symbols/symbol_list.h"

namespace rfsym::symbols {

// Insert modes: before / after the current symbol, after the last symbol, in
// place of the current symbol.
enum InsertMode : int { kBefore = 0, kAfter = 1, kAppend = 2, kInPlace = 3 };

// Where a definition comes from.  A line of a symbol file that divides by
// zero is kept with the value 0, and a symbol record that cannot be made
// ends the read; a host's definition fails instead.  A line read with the
// option that keeps failing lines (kKeptFileLine) whose evaluation fails
// with a division by zero or an argument out of range is kept with the
// value NaN instead.
enum class Origin { kHost, kFileLine, kKeptFileLine };

// How a symbol file is read.
struct ReadOptions {
  // Keep a line whose only fault is its evaluation where it is read: see
  // readSymbolFile.
  bool keepFailing = false;
};

// ---- The list ---------------------------------------------------------------

// The first symbol named name that the lookup boundary leaves visible.
Symbol* findSymbol(Engine& e, std::string_view name);
// The same, for a caller that hashed the name while reading it: hash is
// nameHash(name).
Symbol* findSymbol(Engine& e, std::string_view name, std::uint64_t hash);
// The same again, inline for the expression parser, which looks up every
// name it reads: while no boundary is set (bounded false) every indexed
// symbol is visible, so the index answers alone; list is e's working list.
inline Symbol* findSymbol(Engine& e, SymbolList& list, bool bounded, std::string_view name,
                        std::uint64_t hash) {
  if (bounded || name.empty()) return findSymbol(e, name, hash);
  return list.names.find(name, hash);
}
// Whether the running recalculation's boundary leaves s visible (true when
// none runs): the check findSymbol makes after the index found s.
bool visibleInPass(Engine& e, const Symbol* s);
// Gives the working list a new epoch: its names or expressions changed.
// The list is no longer settled.
void noteNamesChanged(Engine& e);
// Gives s, a symbol of the working list, a new expression text, dropping
// the program of the old one.
void setExpressionText(Engine& e, Symbol& s, std::string_view text);
// The symbol at a 0-based position; negative positions give the first one.
Symbol* symbolAt(Engine& e, int position);
// Steps from the first symbol to s; the count for a symbol not in the list.
int indexOfSymbol(Engine& e, const Symbol* s);
int symbolCount(Engine& e);
Symbol* newSymbolRecord();
void linkSymbol(Engine& e, Symbol* anchor, Symbol* s, bool after);
Symbol* newEmptySymbol(Engine& e, int mode);
int removeCurrentSymbol(Engine& e);
// Empties the working list: its symbols and its cached frequency tables are
// destroyed together, so the cache's index never outlives its records.
void clearSymbolList(Engine& e);
// Changes the name of a symbol of the list, keeping the name index in step.
void renameSymbol(Engine& e, Symbol* s, std::string_view name);

// ---- Definitions ------------------------------------------------------------

// Parses name=expression, evaluates it and stores the symbol by the insert
// mode; 0, or 1 with the reason in the last error.  A null text is empty.
int defineSymbol(Engine& e, const char* text, int mode);
int defineSymbol(Engine& e, std::string_view text, int mode, Origin origin = Origin::kHost);
// A line of a symbol file, appended.  hidden holds the symbols of lines
// kept without a value, which are out of the list's name index while the
// read runs: a line may not take one of their names (13).  *withoutValue
// turns true when the line is stored with NaN because its evaluation failed
// (kKeptFileLine only); *made is the symbol stored.
int defineFileLine(Engine& e, std::string_view text, Origin origin, const NameIndex* hidden,
                   Symbol** made, bool* withoutValue);
// Defines and recalculates the set; a definition that breaks the set is
// removed again (code 15).
int insertDefinition(Engine& e, const char* text, int mode);
int insertDefinition(Engine& e, std::string_view text, int mode);
// Redefines the current symbol in place, undoing a change that breaks the
// set (code 17 when a later symbol lost a name).  0 with no current symbol.
int redefineCurrentSymbol(Engine& e, const char* text);
int redefineCurrentSymbol(Engine& e, std::string_view text);
// Evaluates s's expression into its value, from its program (compiled on
// the first call): what computeExpression on the expression gives.
int evaluateSymbol(Engine& e, Symbol& s);
// Evaluates every symbol in list order, each seeing only itself and the
// symbols before it; stops at the first failure (its value 0).
int recalculateAll(Engine& e);
// True when no symbol before s occurs as a whole name in its expression,
// judged at the first occurrence of each name.
bool isBasic(Engine& e, const Symbol* s);

// ---- Files ------------------------------------------------------------------

// Replaces the current set's symbols by the definitions of the file; a
// missing file leaves the set empty.  Header lines set the unit codes.
// False when the file exists but could not be read whole (no permission,
// no regular file, a read error): what was read is not the file.  The
// working record's report tells what each line did.
// With keepFailing, a line whose evaluation fails with a division by zero
// or an argument out of range is kept with the value NaN, and so is a line
// that fails only because it uses such a kept line; while the read runs,
// kept lines are not visible to later lines by their names.
bool readSymbolFile(Engine& e, const std::string& fileName, ReadOptions options = {});
// True when the whole file reached the disk; a failed save leaves the old
// file as it was.
platform::SaveResult writeSymbolFile(Engine& e, const std::string& fileName);

}  // namespace rfsym::symbols
