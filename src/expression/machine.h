// The expression engine's storage, reused from one evaluation to the next:
// the operation list, its open levels, the argument table and a buffer for
// text that has to be copied before it is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/limits.h"

namespace rfsym::expression {

// One node of the operation list: an operand, a call or a group.  mark is the
// operator character that stands before the value ("!", "+", "-", "*", "/",
// "^", ",", "(" on a group node, "." on a group node being reduced).
struct Node {
  double value = 0.0;
  char mark = 0;
};

// One open parenthesis or call.  Its group node sits at nodes[start]; the
// call node that receives its value at nodes[start - 1].  The function name
// is a slice of the text being evaluated (empty for a plain parenthesis).
struct Level {
  std::uint32_t start;
  std::uint32_t nameOffset;
  std::uint32_t nameLength;
};

// The operation list is one contiguous stack: the outermost level first,
// then the group of its last node, and so on, so the innermost open level is
// always the tail of the stack.
struct Machine {
  std::vector<Node> nodes;
  std::vector<Level> levels;
  double arguments[kMaxExtraArguments] = {};  // second to seventeenth argument of the last level
  int argumentCount = 0;
  std::string text;  // the copy of a text that had bytes to strip
  int depth = 0;     // evaluations running; above 0 a nested call gets storage of its own
};

}  // namespace rfsym::expression
