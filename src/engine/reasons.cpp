// The short reasons beside the messages: what "Syntax error" means for each
// code, in one table that the library and its tool share.
#include "engine/codes.h"

namespace rfsym::engine {

namespace {

struct Reason {
  int code;
  const char* text;
};

// What went wrong, for the codes whose message does not say it.
constexpr Reason kReasons[] = {
    {1, "the definition has no name"},
    {2, "a name must begin with a letter"},
    {3, "the definition has no expression"},
    {4, "an operator stands where an operand is expected"},
    {5, "a parenthesis or a function call follows an operand"},
    {6, "a closing parenthesis has no opening one"},
    {8, "division by zero"},
    {9, "an opening parenthesis is never closed"},
    {10, "empty parentheses"},
    {13, "a symbol of that name stands above"},
    {15, "the set would no longer recalculate, so the change was undone"},
    {16, "other symbols use it"},
    {17, "other symbols use its name"},
    {18, "out of memory"},
    {19, "the definition is empty"},
    {20, "unknown function, taken as 0"},
    {22, "an operand follows an operand"},
    {23, "an argument outside the function's domain"},
    {24, "a name holds only letters, digits and underscores, followed by ="},
    {30, "no such symbol"},
    {32, "no such set"},
    {33, "every set slot is in use"},
    {99, "the expression is empty"},
    {101, "the table file cannot be opened"},
    {102, "no table of that number"},
    {104, "a row of the table has another number of columns than the first"},
    {105, "the table has no row with a value column"},
    {106, "a frequency of the table is negative"},
    {107, "the frequencies of the table do not increase"},
    {108, "FREQTAB: negative column"},
    {109, "FREQTAB: the table has no such column"},
};

}  // namespace

const char* reasonText(int code) {
  for (const Reason& m : kReasons)
    if (m.code == code) return m.text;
  return "";
}

}  // namespace rfsym::engine
