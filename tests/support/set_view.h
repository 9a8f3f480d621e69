// A set as a host sees it through the plain exports, as one text to compare.
#pragma once

#include <string>

#include "rfsym.h"

namespace rfsym::testing {

// The first count symbols of set, each as name=expression(value).
inline std::string symbolsOf(int set, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    char name[64], expression[64];
    double v = 0;
    getSymbolName(set, i, name, sizeof name);
    getSymbolExpressionX(set, i, expression, sizeof expression);
    getSymbolValueX(set, i, &v);
    s += std::string(name) + "=" + expression + "(" + std::to_string(v) + ")";
  }
  return s;
}

}  // namespace rfsym::testing
