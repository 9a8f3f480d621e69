// The exports that read and change single symbols: by name, by position
// and through the current symbol; navigation; creation and deletion.
#include <string>

#include "engine/codes.h"
#include "interface/guard.h"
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
int readValue(int set, double* value, Address address) {
  if (!value) return misuse();
  return onSet(set, [&](Engine& e) {
    const Symbol* s = address(e);
    if (!s) return kNoSymbol;
    *value = s->value;
    return kOk;
  });
}

// Copies a text field (name or expression) of the addressed symbol.
template <class Address>
int readText(int set, std::string Symbol::*field, char* buffer, std::size_t size,
             Address address) {
  if (!buffer || size == 0) return misuse();
  return onSet(set, [&](Engine& e) {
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

// Redefines the addressed symbol under its own name; 0 whatever the
// redefinition gave, whose outcome stays in the last error.
template <class Address, class Expression>
int redefineAddressed(int set, Address address, Expression expressionText) {
  return onSet(set, [&](Engine& e) {
    Symbol* s = address(e);
    if (!s) return kNoSymbol;
    CurrentKeeper keep(e, s);
    symbols::redefineCurrentSymbol(e, definitionText(s->name, expressionText()));
    return kOk;
  });
}

template <class Address>
int setValue(int set, Address address, double value) {
  return redefineAddressed(set, address, [value] { return rfsym::textservices::valueToText(value); });
}

template <class Address>
int setExpression(int set, Address address, const char* expression) {
  return redefineAddressed(set, address, [expression] { return std::string(textOf(expression)); });
}

// Moves the current symbol to the addressed one; 30 leaves it where it was.
template <class Address>
int moveCurrent(int set, Address address) {
  return onSet(set, [&](Engine& e) {
    Symbol* s = address(e);
    if (!s) return kNoSymbol;
    e.list().current = s;
    return kOk;
  });
}

int insertNamed(Engine& e, const char* name, const char* expression, int mode) {
  return symbols::insertDefinition(e, definitionText(textOf(name), textOf(expression)), mode);
}

// Inserts next to the symbol at position (before or after the last one past
// the end); the current symbol stays what it was.  0 whatever happened.
int insertAt(int set, int position, const char* name, const char* expression, int mode) {
  return onSet(set, [&](Engine& e) {
    CurrentKeeper keep(e, symbols::symbolAt(e, position));
    insertNamed(e, name, expression, mode);
    return kOk;
  });
}

// Inserts next to the current symbol; 0 whatever happened.
int insertAtCurrent(int set, const char* name, const char* expression, int mode) {
  return onSet(set, [&](Engine& e) {
    insertNamed(e, name, expression, mode);
    return kOk;
  });
}

int newEmpty(int set, int mode) {
  return onSet(set, [mode](Engine& e) {
    return symbols::newEmptySymbol(e, mode) ? kOk : kFailed;
  });
}

// First or last symbol becomes current; an empty list leaves none current.
int moveToEnd(int set, Symbol* symbols::SymbolList::*end) {
  return onSet(set, [end](Engine& e) {
    symbols::SymbolList& l = e.list();
    l.current = l.*end;
    return l.current ? kOk : kNoSymbol;
  });
}

// One step along prev or next from the current symbol.
int step(int set, Symbol* Symbol::*link) {
  return onSet(set, [link](Engine& e) {
    symbols::SymbolList& l = e.list();
    if (!l.current || !(l.current->*link)) return kNoSymbol;
    l.current = l.current->*link;
    return kOk;
  });
}

}  // namespace

extern "C" {

// ---- By name and by position ------------------------------------------------

int getSymbolValue(int set, const char* name, double* value) {
  return readValue(set, value, ByName{textOf(name)});
}

int getSymbolValueX(int set, int position, double* value) {
  return readValue(set, value, ByPosition{position});
}

int setSymbolValue(int set, const char* name, double value) {
  return setValue(set, ByName{textOf(name)}, value);
}

int setSymbolValueX(int set, int position, double value) {
  return setValue(set, ByPosition{position}, value);
}

int getSymbolExpression(int set, const char* name, char* buffer, unsigned size) {
  return readText(set, &Symbol::expression, buffer, size, ByName{textOf(name)});
}

int getSymbolExpressionX(int set, int position, char* buffer, unsigned size) {
  return readText(set, &Symbol::expression, buffer, size, ByPosition{position});
}

int setSymbolExpression(int set, const char* name, const char* expression) {
  return setExpression(set, ByName{textOf(name)}, expression);
}

int setSymbolExpressionX(int set, int position, const char* expression) {
  return setExpression(set, ByPosition{position}, expression);
}

// The only getter that reports a missing name with 7 and sets the last error.
int getSymbolIndex(int set, const char* name, int* position) {
  if (!position) return misuse();
  return onSet(set, [&](Engine& e) {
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

int getSymbolName(int set, int position, char* buffer, int size) {
  return readText(set, &Symbol::name, buffer, intSize(size), ByPosition{position});
}

int isSymbol(int set, const char* name) {
  return onSet(set, [name](Engine& e) {
    return symbols::findSymbol(e, textOf(name)) ? kOk : kNoSymbol;
  });
}

int isBasicSymbol(int set, const char* name) {
  return onSet(set, [name](Engine& e) {
    const Symbol* s = symbols::findSymbol(e, textOf(name));
    if (!s) return kNoSymbol;
    return symbols::isBasic(e, s) ? kOk : kNo;
  });
}

// ---- The current symbol -----------------------------------------------------

int firstCurrentSymbol(int set) { return moveToEnd(set, &symbols::SymbolList::first); }

int lastCurrentSymbol(int set) { return moveToEnd(set, &symbols::SymbolList::last); }

int findCurrentSymbol(int set, const char* name) {
  return moveCurrent(set, ByName{textOf(name)});
}

int findCurrentSymbolX(int set, int position) {
  return moveCurrent(set, ByPosition{position});
}

int prevCurrentSymbol(int set) { return step(set, &Symbol::prev); }

int nextCurrentSymbol(int set) { return step(set, &Symbol::next); }

int setCurrentSymbol(int set, const char* definition) {
  return onSet(set, [definition](Engine& e) {
    return symbols::redefineCurrentSymbol(e, definition);
  });
}

// The symbol keeps its value and place; it recalculates as 0 and is not saved.
int clearCurrentSymbol(int set) {
  return onSet(set, [](Engine& e) {
    Symbol* s = e.list().current;
    if (!s) return kOk;
    symbols::renameSymbol(e, s, {});
    s->expression.clear();
    s->hasExpression = true;
    return kOk;
  });
}

int getCurrentSymbolName(int set, char* buffer, int size) {
  return readText(set, &Symbol::name, buffer, intSize(size), ByCurrent{});
}

int getCurrentSymbolIndex(int set, int* position) {
  if (!position) return misuse();
  return onSet(set, [position](Engine& e) {
    const Symbol* s = e.list().current;
    if (!s) return kNoSymbol;
    *position = symbols::indexOfSymbol(e, s);
    return kOk;
  });
}

int getCurrentSymbolValue(int set, double* value) {
  return readValue(set, value, ByCurrent{});
}

int getCurrentSymbolExpression(int set, char* buffer, unsigned size) {
  return readText(set, &Symbol::expression, buffer, size, ByCurrent{});
}

// ---- Creating, inserting and deleting -----------------------------------------

int addSymbol(int set, const char* name, const char* expression) {
  return onSet(set, [&](Engine& e) { return insertNamed(e, name, expression, symbols::kAppend); });
}

int newSymbolBeforeCurrent(int set) { return newEmpty(set, symbols::kBefore); }

int newSymbolAfterCurrent(int set) { return newEmpty(set, symbols::kAfter); }

int insertSymbolBeforeCurrent(int set, const char* name, const char* expression) {
  return insertAtCurrent(set, name, expression, symbols::kBefore);
}

int insertSymbolAfterCurrent(int set, const char* name, const char* expression) {
  return insertAtCurrent(set, name, expression, symbols::kAfter);
}

int insertSymbolBefore(int set, int position, const char* name, const char* expression) {
  return insertAt(set, position, name, expression, symbols::kBefore);
}

int insertSymbolAfter(int set, int position, const char* name, const char* expression) {
  return insertAt(set, position, name, expression, symbols::kAfter);
}

int deleteCurrentSymbol(int set) {
  return onSet(set, [](Engine& e) { return symbols::removeCurrentSymbol(e); });
}

}  // extern "C"
