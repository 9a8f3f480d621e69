// The public header's macros are the internal tables' numbers: a code or a
// limit changed on one side only stops the build here.
#include "engine/codes.h"
#include "language/builtins.h"
#include "language/limits.h"
#include "frequency/freq_tables.h"
#include "rfsym.h"

namespace rfsym::interface {

namespace {

using namespace rfsym::engine;
namespace freq = rfsym::frequency;

// kUndefined has two public names: it is a status here and an error code further down, so
// RFSYM_NOT_DEFINED and RFSYM_ERR_UNDEFINED must stay equal.
static_assert(RFSYM_OK == kOk && RFSYM_FAILED == kFailed && RFSYM_NOT_DEFINED == kUndefined);
static_assert(RFSYM_NO_SYMBOL == kNoSymbol && RFSYM_NO == kNo && RFSYM_BAD_SET == kBadSet);
// guarded answers kMisuse for a null handle, where there is no engine to hold an error code, so
// the host learns of it from this status alone.
static_assert(RFSYM_FULL == kFull && RFSYM_MISUSE == kMisuse && RFSYM_BLANK == kBlank);

static_assert(RFSYM_ERR_EMPTY_NAME == kEmptyName && RFSYM_ERR_NAME_NOT_LETTER == kNameNotLetter);
static_assert(RFSYM_ERR_EMPTY_EXPRESSION == kEmptyExpression);
static_assert(RFSYM_ERR_MISPLACED_OPERATOR == kMisplacedOperator);
static_assert(RFSYM_ERR_MISPLACED_PAREN == kMisplacedParen);
static_assert(RFSYM_ERR_UNOPENED_PAREN == kUnopenedParen && RFSYM_ERR_UNDEFINED == kUndefined);
static_assert(RFSYM_ERR_DIVISION_BY_ZERO == kDivisionByZero);
static_assert(RFSYM_ERR_UNCLOSED_PAREN == kUnclosedParen && RFSYM_ERR_EMPTY_PARENS == kEmptyParens);
static_assert(RFSYM_ERR_REDEFINED == kRedefined && RFSYM_ERR_INSERT_UNDONE == kInsertUndone);
static_assert(RFSYM_ERR_NOT_DELETED == kNotDeleted && RFSYM_ERR_NOT_RENAMED == kNotRenamed);
static_assert(RFSYM_ERR_NO_MEMORY == kNoMemory && RFSYM_ERR_EMPTY_DEFINITION == kEmptyDefinition);
static_assert(RFSYM_ERR_UNKNOWN_FUNCTION == kUnknownFunction);
static_assert(RFSYM_ERR_OPERAND_AFTER_OPERAND == kOperandAfterOperand);
static_assert(RFSYM_ERR_OUT_OF_RANGE == kOutOfRange && RFSYM_ERR_NAME == kNameError);
static_assert(RFSYM_ERR_NOT_WRITTEN == kNotWritten && RFSYM_ERR_NOT_READ == kNotRead);
static_assert(RFSYM_ERR_NOT_REPLACED == kNotReplaced);
static_assert(RFSYM_ERR_DURING_EVALUATION == kDuringEvaluation);
static_assert(RFSYM_ERR_CALLBACK_DEPTH == kCallbackDepth);
static_assert(RFSYM_ERR_CALLBACK_FAILED == kCallbackFailed);
static_assert(RFSYM_ERR_NOT_BRACKETED == kNotBracketed && RFSYM_ERR_NO_CONVERGENCE == kNoConvergence);
static_assert(RFSYM_ERR_NOT_VARIED == kNotVaried);

// Frequency codes are sums: freq keeps its own numbers and kFreqBase shifts them. Raising
// kFreqBase by 10 would move all nine sums below by 10, and each macro would have to follow.
static_assert(RFSYM_ERR_FREQ_BASE == kFreqBase);
static_assert(RFSYM_ERR_FREQ_NO_FILE == kFreqBase + freq::kNoFile);
static_assert(RFSYM_ERR_FREQ_NO_STRUCTURE == kFreqBase + freq::kNoStructure);
static_assert(RFSYM_ERR_FREQ_CANNOT_COPY == kFreqBase + freq::kCannotCopy);
static_assert(RFSYM_ERR_FREQ_BAD_FORMAT == kFreqBase + freq::kBadFormat);
static_assert(RFSYM_ERR_FREQ_EMPTY_FILE == kFreqBase + freq::kEmptyFile);
static_assert(RFSYM_ERR_FREQ_NEGATIVE == kFreqBase + freq::kNegativeFrequency);
static_assert(RFSYM_ERR_FREQ_NON_INCREASING == kFreqBase + freq::kNonIncreasing);
static_assert(RFSYM_ERR_FREQ_NEGATIVE_COLUMN == kFreqBase + freq::kNegativeColumn);
static_assert(RFSYM_ERR_FREQ_NO_COLUMN == kFreqBase + freq::kNoColumn);

static_assert(RFSYM_MAX_NAME_LENGTH == kMaxNameLength);
static_assert(RFSYM_MAX_FUNCTION_ARGUMENTS == kMaxCallArguments);
static_assert(RFSYM_MAX_EXPRESSION_LENGTH == kMaxExpressionLength);
static_assert(RFSYM_WINDOW_LENGTH == kWindowLength);
static_assert(RFSYM_MAX_SETS == kMaxSets);
static_assert(RFSYM_MESSAGE_LENGTH == kMessageLength);
static_assert(RFSYM_UNIT_COUNT == kUnitCount);
static_assert(RFSYM_CALLBACK_DEPTH == kMaxCallbackDepth);

}  // namespace

}  // namespace rfsym::interface
