// What the compiler records while the parser reads a text (the operations
// the interpreter would perform on the operation list, in its order), and
// the translation of that record into a program's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "expression/program.h"

namespace rfsym::expression {

enum OpKind : std::uint8_t {
  kPushNumber,  // appends a number: arg indexes the numbers
  kPushName,    // appends a symbol's value: arg is where its name starts
  kOpen,        // a call or group node and its group node, opening a level
  kClose,       // ")": the group folded, then built-in arg - 1 (0: plain, kUnknownBuiltin);
                // past the built-ins, a host function (see host_functions.h)
  kFail,        // the parser stops here
};
// After the last operation the outermost level is folded (the end of the text).

inline constexpr std::uint16_t kPlainGroup = 0;
inline constexpr std::uint16_t kUnknownBuiltin = 0xFFFF;

struct Op {
  OpKind kind;
  char mark;  // the mark of the node an append makes
  std::uint16_t arg;
};

class HostFunctions;

class ProgramBuilder {
 public:
  static Program build(std::string_view text, const std::vector<double>& numbers,
                       const std::vector<Op>& ops, const HostFunctions* functions);
};

}  // namespace rfsym::expression
