// Building and reading lists in tests without the expression engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "symbols/symbols.h"

namespace rfsym::testing {

// Links a symbol after the last one with the given name and expression text,
// without evaluating anything.
inline symbols::Symbol* appendRaw(Engine& e, const std::string& name,
                                const std::string& expression = "0", double value = 0.0) {
  symbols::Symbol* s = symbols::newSymbolRecord();
  symbols::linkSymbol(e, nullptr, s, true);
  symbols::renameSymbol(e, s, name);
  symbols::setExpressionText(e, *s, expression);
  s->hasExpression = true;
  s->value = value;
  return s;
}

// A lookup boundary set by hand for one scope, as a recalculation sets it
// but without stamps: the lookup walks to it.
class HandBoundary {
 public:
  HandBoundary(Engine& e, const symbols::Symbol* boundary) : e_(e) {
    run_.boundary = symbols::slotOf(boundary);
    e_.recalculation = &run_;
  }
  ~HandBoundary() { e_.recalculation = nullptr; }
  HandBoundary(const HandBoundary&) = delete;
  HandBoundary& operator=(const HandBoundary&) = delete;

 private:
  Engine& e_;
  symbols::Recalculation run_;
};

// The names in list order, with the links checked in both directions.
inline std::vector<std::string> namesOf(Engine& e) {
  std::vector<std::string> forward;
  const symbols::SymbolList& l = e.list();
  const symbols::Symbol* prev = nullptr;
  for (const symbols::Symbol* s = l.first; s; prev = s, s = s->next) {
    EXPECT_EQ(s->prev, prev) << "broken prev link at " << s->name;
    forward.push_back(s->name);
  }
  EXPECT_EQ(l.last, prev) << "last is not the end of the chain";
  EXPECT_EQ(static_cast<int>(forward.size()), symbols::symbolCount(e));
  return forward;
}

inline std::vector<std::string> names(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

inline std::string currentName(Engine& e) {
  const symbols::Symbol* c = e.list().current;
  return c ? c->name : "<none>";
}

}  // namespace rfsym::testing
