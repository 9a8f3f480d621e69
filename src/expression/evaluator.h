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
// name is the call's name as it stands in the text being read: a failure or
// a warning is placed there.
int applyBuiltinCode(Engine& e, Machine& m, std::uint16_t code, std::string_view name,
                     double& value);
// The known built-in code applied to a and the n more arguments ext: false,
// reporting nothing, when the call went wrong (out of range, or a FREQTAB
// lookup that warned: only for the calls that ask no host).  code is a
// built-in's: a compiled call of a host function goes to callHostFunction.
bool evaluateBuiltin(Engine& e, std::uint16_t code, double a, const double* ext, int n,
                     double& value);

// A failure found while the level [from, to) of text was folded stands at
// its operator, which the fold counted among the level's operators of its
// kind; a function's failure has placed itself.  Returns 1.
int placeFoldFailure(Engine& e, std::string_view text, std::size_t from, std::size_t to);
// The outermost level failed at the end of text: an unclosed group stands
// where the outermost open level's name ends (its "("), openNameEnd; any
// other failure at its operator.  Returns 1.
int placeLevelFailure(Engine& e, std::string_view text, std::size_t openNameEnd);

// True for the built-ins that may be called with empty parentheses.
bool allowsEmptyCall(std::string_view name);

// A built-in and the least and most arguments a call of it is meant to
// have, the first argument included.
struct BuiltinArguments {
  std::string_view name;  // upper case, zero-terminated (a literal)
  int least = 0;
  int most = 0;
};
// The built-ins in their documented order: index 0 to builtinCount()-1; an
// index past the end gives an empty name.
std::size_t builtinCount();
BuiltinArguments builtinAt(std::size_t index);

}  // namespace rfsym::expression
