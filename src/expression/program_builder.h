// Packs what the compiler recorded into a program's one block.
#pragma once

#include <cstddef>
#include <vector>

#include "expression/program.h"

namespace rfsym::expression {

class ProgramBuilder {
 public:
  static Program build(const std::vector<double>& numbers, std::size_t nameCount,
                       const std::vector<Op>& ops, std::size_t textLength);
};

}  // namespace rfsym::expression
