// The short reasons beside the messages: what "Syntax error" means for each
// code, in one table that the library and its tool share.
#include "engine/codes.h"

namespace rfsym::engine {

namespace {

// What went wrong, for the codes whose message is only "Syntax error", and
// for a table file that cannot be opened, whose message names no file.
constexpr CodeText kReasons[] = {
    {1, "the definition has no name"},
    {2, "a name must begin with a letter"},
    {3, "the definition has no expression"},
    {4, "an operator stands where an operand is expected"},
    {5, "a parenthesis or a function call follows an operand"},
    {6, "a closing parenthesis has no opening one"},
    {8, "division by zero"},
    {9, "an opening parenthesis is never closed"},
    {10, "empty parentheses"},
    {15, "the set would no longer recalculate, so the change was undone"},
    {18, "out of memory"},
    {19, "the definition is empty"},
    {20, "unknown function, taken as 0"},
    {22, "an operand follows an operand"},
    {36, "the function failed"},
    {30, "no such symbol"},
    {32, "no such set"},
    {33, "every set slot is in use"},
    {99, "the expression is empty"},
    {101, "the table file cannot be opened"},
    {108, "FREQTAB: negative column"},
    {109, "FREQTAB: the table has no such column"},
};

}  // namespace

const char* reasonText(int code) { return textOf(kReasons, code, ""); }

}  // namespace rfsym::engine
