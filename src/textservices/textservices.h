// Expression text services: parameter binding, typing, whole-name
// search and replace, reduction to the first token, the dependency list.
#pragma once

#include <string>
#include <string_view>

namespace rfsym {
struct Engine;
namespace expression {
class HostFunctions;
}
}

namespace rfsym::textservices {

// ---- Text rules shared by the services --------------------------------------

// The text with its leading and trailing bytes 0x00 to 0x20 removed.
std::string_view trimmed(std::string_view text);

// The text without its blanks (bytes at most 32 read as signed: control
// characters, the space and every byte from 0x80 up), then one leading "+"
// or "-" dropped.
std::string unsignedCompact(std::string_view text);

// ---- Parameter binding --------------------------------------------------------

// The expression with every whole-name occurrence of name replaced by
// "(" valueText ")", each "symbol(" wrapper turned into its first argument in
// parentheses, and the ";" tail carried through.  name is already trimmed;
// an empty name leaves the expression as it is.
std::string substituteParameter(std::string_view expression, std::string_view name,
                                std::string_view valueText);

// substituteParameter once per name, in array order, each pass on the
// output of the one before.  A count of 0 or less makes no pass.
std::string bindParameters(std::string_view expression, int count,
                           const char* const* names, const double* values);

// Evaluates text against the current set as the calculate export does once
// the set is selected: 99 for blank text, otherwise the status of the
// evaluation with *result set (0 on failure).
int calculate(Engine& e, const std::string& text, double* result);

// ---- Typing -----------------------------------------------------------------

// 0 nothing or a number, 1 one name, 2 numbers, operators and built-in
// names only, 3 other names too.  A call of one of functions (the engine's
// host functions, if given) counts as a built-in's.
int expressionType(std::string_view expression,
                   const expression::HostFunctions* functions = nullptr);

// The text once every built-in function and constant name is cut out,
// pass after pass until a pass cuts nothing.  text is upper case.
std::string withoutBuiltinNames(std::string_view text);

// ---- Whole names, replacement, dependants -----------------------------------

// The part of an expression that search and replace look at: after the
// first "=" and before the first ";", trimmed when either is there.
std::string_view preparedText(std::string_view expression);

// Whether the prepared expression holds name between name delimiters.
bool containsName(std::string_view expression, std::string_view name);

struct Replacement {
  std::string text;        // the prepared expression with the names replaced
  bool replaced = false;   // at least one whole-name occurrence was replaced
};

// Every whole-name occurrence of oldName in the prepared expression replaced
// by newName; nothing counts as replaced when the two names are equal.
Replacement replaceName(std::string_view expression, std::string_view oldName,
                        std::string_view newName);

struct Dependants {
  std::string list;  // names joined by ",", in list order
  int count = 0;     // how many names the list holds
};

// The symbols of the current set after the one named name whose expression
// uses that name directly.
Dependants dependants(Engine& e, std::string_view name);

// ---- Reduction --------------------------------------------------------------

// "|rest|token| kind" for the first token of the expression, blanks removed
// and one leading sign skipped: kind 0 a number, 1 a name or nothing,
// 2 anything longer.
std::string reduceRecord(std::string_view expression);

}  // namespace rfsym::textservices
