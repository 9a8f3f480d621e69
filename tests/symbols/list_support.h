// Building and reading lists in tests without the expression engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/engine.h"
#include "symbols/symbols.h"

namespace rfsym::testing {

// Links a symbol after the last one with the given name and expression text,
// without evaluating anything.
inline symbols::SmbS* appendRaw(Engine& e, const std::string& name,
                                const std::string& expression = "0", double value = 0.0) {
  symbols::SmbS* s = symbols::newSymbolRecord();
  symbols::linkSymbol(e, nullptr, s, true);
  symbols::renameSymbol(e, s, name);
  s->expression = expression;
  s->hasExpression = true;
  s->value = value;
  return s;
}

// The names in list order, with the links checked in both directions.
inline std::vector<std::string> namesOf(Engine& e) {
  std::vector<std::string> forward;
  const symbols::SymbolList& l = e.list();
  const symbols::SmbS* prev = nullptr;
  for (const symbols::SmbS* s = l.first; s; prev = s, s = s->next) {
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
  const symbols::SmbS* c = e.list().current;
  return c ? c->name : "<none>";
}

}  // namespace rfsym::testing
