// The exports that read and change single symbols: by name, by position
// and through the current symbol; navigation; creation and deletion.
#include <cmath>
#include <string>

#include "engine/codes.h"
#include "language/number.h"
#include "interface/guard.h"
#include "interface/number_definition.h"
#include "interface/on_set.h"
#include "rfsym.h"
#include "symbols/symbols.h"
#include "textservices/textservices.h"

using rfsym::Engine;
using namespace rfsym::interface;
namespace symbols = rfsym::symbols;
using symbols::Symbol;

namespace {

// ---- Addressing ---------------------------------------------------------------

// How an export finds its symbol; null means status 30.
struct ByName {
  std::string_view name;
  Symbol* operator()(Engine& e) const { return symbols::findSymbol(e, name); }
};
struct ByPosition {
  int position;
  Symbol* operator()(Engine& e) const { return symbols::symbolAt(e, position); }
};
struct ByCurrent {
  Symbol* operator()(Engine& e) const { return e.list().current; }
};

// Makes another symbol current for the length of one operation and puts
// the remembered one back on every way out.
class CurrentKeeper {
 public:
  CurrentKeeper(Engine& e, Symbol* standIn) : list_(e.list()), kept_(list_.current) {
    list_.current = standIn;
  }
  ~CurrentKeeper() { list_.current = kept_; }
  CurrentKeeper(const CurrentKeeper&) = delete;
  CurrentKeeper& operator=(const CurrentKeeper&) = delete;

 private:
  symbols::SymbolList& list_;
  Symbol* kept_;
};

// ---- Reading --------------------------------------------------------------------

// The caller's buffer gets at most size-1 characters and zeros in every byte
// after them, the last byte included.
void copyOut(const std::string& text, char* buffer, std::size_t size) {
  fillBuffer(buffer, size, std::string_view(text).substr(0, size - 1));
}

template <class Address>
int readValue(rfsym_engine* h, int set, double* value, Address address) {
  if (!value) return misuse();
  return onSet(h, set, [&](Engine& e) {
    const Symbol* s = address(e);
    if (!s) return kNoSymbol;
    *value = s->value;
    return kOk;
  });
}

// Copies a text field (name or expression) of the addressed symbol.
template <class Address>
int readText(rfsym_engine* h, int set, std::string Symbol::*field, char* buffer, std::size_t size,
             Address address) {
  if (!buffer || size == 0) return misuse();
  return onSet(h, set, [&](Engine& e) {
    const Symbol* s = address(e);
    if (!s) return kNoSymbol;
    copyOut(s->*field, buffer, size);
    return kOk;
  });
}

// A size given as an int: below 1 is misuse, like a null buffer.
std::size_t intSize(int size) { return size < 1 ? 0 : static_cast<std::size_t>(size); }

// ---- Changing -------------------------------------------------------------------

std::string definitionText(std::string_view name, std::string_view expression) {
  std::string text;
  text.reserve(name.size() + 1 + expression.size());
  text.append(name).push_back('=');
  text.append(expression);
  return text;
}

// A place in the definition text made of name and expression becomes one in
// the expression the caller gave; one in the name is no place in it.
void placeInExpression(Engine& e, std::size_t nameLength) {
  rfsym::engine::Diagnostics& d = e.error.diag;
  if (d.offset < 0 || d.inStored) return;
  auto skip = static_cast<int>(nameLength + 1);
  d.offset = d.offset >= skip ? d.offset - skip : -1;
}

// Redefines the addressed symbol under its own name with the expression
// made from it; 0 whatever the redefinition gave, whose outcome stays in the
// last error.
template <class Address, class Expression>
int redefineAddressed(rfsym_engine* h, int set, Address address, Expression expressionText) {
  return onSetChanging(h, set, [&](Engine& e) {
    Symbol* s = address(e);
    if (!s) return kNoSymbol;
    CurrentKeeper keep(e, s);
    std::size_t nameLength = s->name.size();
    symbols::redefineCurrentSymbol(e, definitionText(s->name, expressionText(*s)));
    placeInExpression(e, nameLength);
    return kOk;
  });
}

template <class Address>
int setValue(rfsym_engine* h, int set, Address address, double value) {
  return redefineAddressed(h, set, address,
                           [value](const Symbol&) { return rfsym::valueToText(value); });
}

template <class Address>
int setExpression(rfsym_engine* h, int set, Address address, const char* expression) {
  return redefineAddressed(h, set, address,
                           [expression](const Symbol&) { return std::string(textOf(expression)); });
}

// A value that has no number text is refused before anything changes.
int refuseValue(Engine& e, const Symbol& s) {
  e.error.diag.clear();
  e.error.recordName(s.name);
  e.error.diag.symbol = s.name;
  e.error.set(kOutOfRange);
  return kFailed;
}

// The symbol's number becomes the shortest text of value, its comment kept.
int setNumber(rfsym_engine* h, int set, const char* name, double value) {
  if (!name) return misuse();
  if (std::isfinite(value))
    return redefineAddressed(h, set, ByName{name}, [value](const Symbol& s) {
      return numberKeepingComment(s.expression, value);
    });
  return onSetChanging(h, set, [&](Engine& e) {
    const Symbol* s = symbols::findSymbol(e, name);
    return s ? refuseValue(e, *s) : kNoSymbol;
  });
}

// Moves the current symbol to the addressed one; 30 leaves it where it was.
template <class Address>
int moveCurrent(rfsym_engine* h, int set, Address address) {
  return onSetChanging(h, set, [&](Engine& e) {
    Symbol* s = address(e);
    if (!s) return kNoSymbol;
    e.list().current = s;
    return kOk;
  });
}

int insertNamed(Engine& e, const char* name, const char* expression, int mode) {
  std::string_view n = textOf(name);
  int status = symbols::insertDefinition(e, definitionText(n, textOf(expression)), mode);
  placeInExpression(e, n.size());
  return status;
}

// Inserts next to the symbol at position (before or after the last one past
// the end); the current symbol stays what it was.  0 whatever happened.
int insertAt(rfsym_engine* h, int set, int position, const char* name, const char* expression, int mode) {
  return onSetChanging(h, set, [&](Engine& e) {
    CurrentKeeper keep(e, symbols::symbolAt(e, position));
    insertNamed(e, name, expression, mode);
    return kOk;
  });
}

// Inserts next to the current symbol; 0 whatever happened.
int insertAtCurrent(rfsym_engine* h, int set, const char* name, const char* expression, int mode) {
  return onSetChanging(h, set, [&](Engine& e) {
    insertNamed(e, name, expression, mode);
    return kOk;
  });
}

int newEmpty(rfsym_engine* h, int set, int mode) {
  return onSetChanging(h, set, [mode](Engine& e) {
    return symbols::newEmptySymbol(e, mode) ? kOk : kFailed;
  });
}

// First or last symbol becomes current; an empty list leaves none current.
int moveToEnd(rfsym_engine* h, int set, Symbol* symbols::SymbolList::*end) {
  return onSetChanging(h, set, [end](Engine& e) {
    symbols::SymbolList& l = e.list();
    l.current = l.*end;
    return l.current ? kOk : kNoSymbol;
  });
}

// One step along prev or next from the current symbol.
int step(rfsym_engine* h, int set, Symbol* Symbol::*link) {
  return onSetChanging(h, set, [link](Engine& e) {
    symbols::SymbolList& l = e.list();
    if (!l.current || !(l.current->*link)) return kNoSymbol;
    l.current = l.current->*link;
    return kOk;
  });
}

}  // namespace

extern "C" {

// ---- By name and by position ------------------------------------------------

int rfsym_getSymbolValue(rfsym_engine* h, int set, const char* name, double* value) {
  return readValue(h, set, value, ByName{textOf(name)});
}

int rfsym_getSymbolValueX(rfsym_engine* h, int set, int position, double* value) {
  return readValue(h, set, value, ByPosition{position});
}

int rfsym_setSymbolValue(rfsym_engine* h, int set, const char* name, double value) {
  return setValue(h, set, ByName{textOf(name)}, value);
}

int rfsym_setSymbolValueX(rfsym_engine* h, int set, int position, double value) {
  return setValue(h, set, ByPosition{position}, value);
}

int rfsym_setSymbolNumber(rfsym_engine* h, int set, const char* name, double value) {
  return setNumber(h, set, name, value);
}

int rfsym_getSymbolExpression(rfsym_engine* h, int set, const char* name, char* buffer, unsigned size) {
  return readText(h, set, &Symbol::expression, buffer, size, ByName{textOf(name)});
}

int rfsym_getSymbolExpressionX(rfsym_engine* h, int set, int position, char* buffer, unsigned size) {
  return readText(h, set, &Symbol::expression, buffer, size, ByPosition{position});
}

int rfsym_setSymbolExpression(rfsym_engine* h, int set, const char* name, const char* expression) {
  return setExpression(h, set, ByName{textOf(name)}, expression);
}

int rfsym_setSymbolExpressionX(rfsym_engine* h, int set, int position, const char* expression) {
  return setExpression(h, set, ByPosition{position}, expression);
}

// The only getter that reports a missing name with 7 and sets the last error.
int rfsym_getSymbolIndex(rfsym_engine* h, int set, const char* name, int* position) {
  if (!position) return misuse();
  return onSet(h, set, [&](Engine& e) {
    std::string_view n = textOf(name);
    const Symbol* s = symbols::findSymbol(e, n);
    if (!s) {
      e.error.recordName(n);
      e.error.set(kUndefined);
      *position = -1;
      return static_cast<int>(kUndefined);
    }
    *position = symbols::indexOfSymbol(e, s);
    return static_cast<int>(kOk);
  });
}

int rfsym_getSymbolName(rfsym_engine* h, int set, int position, char* buffer, int size) {
  return readText(h, set, &Symbol::name, buffer, intSize(size), ByPosition{position});
}

int rfsym_isSymbol(rfsym_engine* h, int set, const char* name) {
  return onSet(h, set, [name](Engine& e) {
    return symbols::findSymbol(e, textOf(name)) ? kOk : kNoSymbol;
  });
}

int rfsym_isBasicSymbol(rfsym_engine* h, int set, const char* name) {
  return onSet(h, set, [name](Engine& e) {
    const Symbol* s = symbols::findSymbol(e, textOf(name));
    if (!s) return kNoSymbol;
    return symbols::isBasic(e, s) ? kOk : kNo;
  });
}

// ---- The current symbol -----------------------------------------------------

int rfsym_firstCurrentSymbol(rfsym_engine* h, int set) { return moveToEnd(h, set, &symbols::SymbolList::first); }

int rfsym_lastCurrentSymbol(rfsym_engine* h, int set) { return moveToEnd(h, set, &symbols::SymbolList::last); }

int rfsym_findCurrentSymbol(rfsym_engine* h, int set, const char* name) {
  return moveCurrent(h, set, ByName{textOf(name)});
}

int rfsym_findCurrentSymbolX(rfsym_engine* h, int set, int position) {
  return moveCurrent(h, set, ByPosition{position});
}

int rfsym_prevCurrentSymbol(rfsym_engine* h, int set) { return step(h, set, &Symbol::prev); }

int rfsym_nextCurrentSymbol(rfsym_engine* h, int set) { return step(h, set, &Symbol::next); }

int rfsym_setCurrentSymbol(rfsym_engine* h, int set, const char* definition) {
  return onSetChanging(h, set, [definition](Engine& e) {
    return symbols::redefineCurrentSymbol(e, definition);
  });
}

// The symbol keeps its value and place; it recalculates as 0 and is not saved.
int rfsym_clearCurrentSymbol(rfsym_engine* h, int set) {
  return onSetChanging(h, set, [](Engine& e) {
    Symbol* s = e.list().current;
    if (!s) return kOk;
    symbols::renameSymbol(e, s, {});
    symbols::setExpressionText(e, *s, {});
    s->hasExpression = true;
    return kOk;
  });
}

int rfsym_getCurrentSymbolName(rfsym_engine* h, int set, char* buffer, int size) {
  return readText(h, set, &Symbol::name, buffer, intSize(size), ByCurrent{});
}

int rfsym_getCurrentSymbolIndex(rfsym_engine* h, int set, int* position) {
  if (!position) return misuse();
  return onSet(h, set, [position](Engine& e) {
    const Symbol* s = e.list().current;
    if (!s) return kNoSymbol;
    *position = symbols::indexOfSymbol(e, s);
    return kOk;
  });
}

int rfsym_getCurrentSymbolValue(rfsym_engine* h, int set, double* value) {
  return readValue(h, set, value, ByCurrent{});
}

int rfsym_getCurrentSymbolExpression(rfsym_engine* h, int set, char* buffer, unsigned size) {
  return readText(h, set, &Symbol::expression, buffer, size, ByCurrent{});
}

// ---- Creating, inserting and deleting -----------------------------------------

int rfsym_addSymbol(rfsym_engine* h, int set, const char* name, const char* expression) {
  return onSetChanging(h, set, [&](Engine& e) { return insertNamed(e, name, expression, symbols::kAppend); });
}

int rfsym_newSymbolBeforeCurrent(rfsym_engine* h, int set) { return newEmpty(h, set, symbols::kBefore); }

int rfsym_newSymbolAfterCurrent(rfsym_engine* h, int set) { return newEmpty(h, set, symbols::kAfter); }

int rfsym_insertSymbolBeforeCurrent(rfsym_engine* h, int set, const char* name, const char* expression) {
  return insertAtCurrent(h, set, name, expression, symbols::kBefore);
}

int rfsym_insertSymbolAfterCurrent(rfsym_engine* h, int set, const char* name, const char* expression) {
  return insertAtCurrent(h, set, name, expression, symbols::kAfter);
}

int rfsym_insertSymbolBefore(rfsym_engine* h, int set, int position, const char* name, const char* expression) {
  return insertAt(h, set, position, name, expression, symbols::kBefore);
}

int rfsym_insertSymbolAfter(rfsym_engine* h, int set, int position, const char* name, const char* expression) {
  return insertAt(h, set, position, name, expression, symbols::kAfter);
}

int rfsym_deleteCurrentSymbol(rfsym_engine* h, int set) {
  return onSetChanging(h, set, [](Engine& e) { return symbols::removeCurrentSymbol(e); });
}

}  // extern "C"
