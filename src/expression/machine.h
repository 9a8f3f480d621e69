// The expression engine's storage: node storage and the argument table,
// reused from one evaluation to the next.
#pragma once

namespace rfsym::expression {

struct Machine {
  double arguments[16] = {};  // second to seventeenth argument of the last level
  int argumentCount = 0;
};

}  // namespace rfsym::expression
