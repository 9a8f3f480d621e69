// The operation-list evaluator and the built-ins it hands named groups to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expression/machine.h"

namespace rfsym {
struct Engine;
}

namespace rfsym::expression {

// Folds one level of the operation list into one value: powers, then
// products and quotients, then sums and arguments.  depth 0 is the
// outermost level, depth k the group of the k-th open level.  The second
// and later arguments go to the argument table.  When a deeper level is
// still open, the level's last node owns it, which is reported (code 9)
// once the three passes have reached it.  0 with *value set, or 1 with the
// code in the last error.  The nodes of the level are left behind as scrap
// for the caller to drop.
int evaluateLevel(Engine& e, Machine& m, std::size_t depth, double* value);

// The closing parenthesis: evaluates the innermost open group into its call
// node, applies the group's function, and reopens the enclosing level.
// text is the text the level names point into.  0, or 1 with the code set.
int reduceGroup(Engine& e, Machine& m, std::string_view text);

// Replaces value, the first argument of a call of name, with the call's
// value; the other arguments are in the argument table.  1 only after code
// 23; an unknown name gives 0 with the warning 20.
int applyBuiltin(Engine& e, Machine& m, std::string_view name, double& value);

// The code a compiled ")" calls a built-in by: its place in the table plus
// one, or kUnknownBuiltin.
std::uint16_t builtinCode(std::string_view name);
int applyBuiltinCode(Engine& e, Machine& m, std::uint16_t code, double& value);
// The known built-in code applied to a and the n more arguments ext: false,
// touching nothing, when an argument is out of its range.
bool evaluateBuiltin(Engine& e, std::uint16_t code, double a, const double* ext, int n,
                     double& value);

// reduceGroup for a compiled ")": a level is open, and code names the
// built-in (kPlainGroup for a plain parenthesis).
int reduceCompiledGroup(Engine& e, Machine& m, std::uint16_t code);

// True for the built-ins that may be called with empty parentheses.
bool allowsEmptyCall(std::string_view name);

}  // namespace rfsym::expression
