// The expression engine's storage, reused from one evaluation to the next:
// the operation list, its open levels, the argument table and a buffer for
// text that has to be copied before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "language/limits.h"
#include "expression/fold.h"
#include "expression/program.h"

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
// always the tail of the stack.  The storage is sized before a text is read
// (a character adds at most two nodes and opens at most one level), so that
// appending never checks or grows; nodes are written field by field.
struct Machine {
  std::vector<Node> nodes;  // storage; [0, nodeCount) is the list
  std::size_t nodeCount = 0;
  std::vector<Level> levels;  // storage; [0, levelCount) are open
  std::size_t levelCount = 0;
  double arguments[kMaxExtraArguments] = {};  // second to seventeenth argument of the last level
  int argumentCount = 0;
  double registers[kMaxRegisters];  // a program's run: nothing to allocate, nothing to fail
  double heard[kMaxHeard] = {};   // the frequencies a run asked the host for
  int heardCount = 0;
  int hostFailure = 0;            // the code of the host's failure that stopped a run, or 0
  std::string text;  // the copy of a text that had bytes to strip
  int depth = 0;     // evaluations running; above 0 a nested call gets storage of its own

  // At least n elements; growth at least doubles, so it stays rare.
  template <class T>
  static void grow(std::vector<T>& storage, std::size_t n) {
    if (storage.size() < n) storage.resize(n + storage.size());
  }

  // An empty list with room for a text of length characters.
  void prepare(std::size_t length) {
    grow(nodes, 2 * length + 1);
    grow(levels, length);
    nodeCount = levelCount = 0;
  }
  // Appends to the innermost open level.
  void append(char mark, double value) {
    Node& n = nodes[nodeCount++];
    n.value = value;
    n.mark = mark;
  }
  // Opens a level whose group node comes next.
  void openLevel(std::size_t nameOffset, std::size_t nameLength) {
    Level& level = levels[levelCount++];
    level.start = static_cast<std::uint32_t>(nodeCount);
    level.nameOffset = static_cast<std::uint32_t>(nameOffset);
    level.nameLength = static_cast<std::uint32_t>(nameLength);
  }
};

}  // namespace rfsym::expression
