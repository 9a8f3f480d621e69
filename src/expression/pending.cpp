// Placeholder until the expression engine lands.
#include "expression/expression.h"
#include "interface/engine.h"

namespace rfsym::expression {

int computeExpression(Engine& e, std::string_view, double* value) {
  *value = 0.0;
  e.error.set(4);
  return 1;
}

}  // namespace rfsym::expression
