// The closed table of status and error codes.  Numbers are never reused or
// renumbered; the messages stand beside them in codes.cpp.
#pragma once

#include <cstddef>

namespace rfsym::engine {

enum Code : int {
  kOk = 0,
  kFailed = 1,              // status: the operation failed, reason in the last error
  kEmptyName = 1,           // definition with an empty name
  kNameNotLetter = 2,       // definition name does not begin with a letter
  kEmptyExpression = 3,     // definition with an empty expression
  kMisplacedOperator = 4,   // operator or comma where an operand is expected
  kMisplacedParen = 5,      // "(" or call right after an operand
  kUnopenedParen = 6,       // ")" without "("
  kUndefined = 7,           // "Symbol '%s' is not defined"
  kDivisionByZero = 8,
  kUnclosedParen = 9,
  kEmptyParens = 10,
  kRedefined = 13,          // "Symbol can not be defined again"
  kInsertUndone = 15,
  kNotDeleted = 16,         // "Symbol can not be deleted"
  kNotRenamed = 17,         // "Symbol '%s' can not be renamed"
  kNoMemory = 18,
  kEmptyDefinition = 19,
  kUnknownFunction = 20,    // warning
  kOperandAfterOperand = 22,
  kOutOfRange = 23,         // "Argument out of range"
  kNameError = 24,          // "Symbol name error"
  kNotWritten = 25,         // "Symbol file can not be written"
  kNotRead = 26,            // "Symbol file can not be read"
  kDuringEvaluation = 27,   // "Not allowed during an evaluation"
  kNotReplaced = 28,        // "Symbol file can not be replaced whole"
  kCallbackDepth = 29,      // "Frequency callbacks nested too deeply"
  kNoSymbol = 30,
  kNo = 31,
  kBadSet = 32,
  kFull = 33,
  kMisuse = 34,             // "Invalid argument"
  kCallbackFailed = 35,     // "Frequency callback failed"
  kFunctionFailed = 36,     // "Function '%s' failed": a host function returned non-zero
  kBuiltinName = 37,        // "A built-in has that name": a host function may not take it
  kNotBracketed = 40,       // "Target not reached inside the bounds"
  kNoConvergence = 41,      // "Solution not found within the iterations"
  kNotVaried = 42,          // "Symbol '%s' can not be varied"
  kBlank = 99,
  kFreqBase = 100,          // 100 + a frequency-table result code: warnings 101..109
};

// One code and its text, a row of the message and reason tables.
struct CodeText {
  int code;
  const char* text;
};

// The text of code in table, or otherwise when the table has no row for it.
template <std::size_t N>
const char* textOf(const CodeText (&table)[N], int code, const char* otherwise) {
  for (const CodeText& row : table)
    if (row.code == code) return row.text;
  return otherwise;
}

// The message of code, with "%s" standing for the recorded name where the
// code quotes one.  Never null.
const char* messageTemplate(int code);

// The short reason for code where its message says little ("Syntax
// error"): one table for the library and its tool.  Empty where the message
// is specific already.  Never null.
const char* reasonText(int code);

// Writes the message of code into out (at most outSize-1 characters and a
// zero), with name copied in place of "%s".  The name is never used as a
// format.  outSize must be at least 1.
void composeMessage(int code, const char* name, char* out, std::size_t outSize);

}  // namespace rfsym::engine
