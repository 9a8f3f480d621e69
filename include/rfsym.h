/*
** rfsym.h -- the public interface of the rfsym symbol and expression engine.
**
** This file is the contract between the library and its host.  If a
** function does not appear here, it is not part of the interface.
**
** General rules
** - Call the library from one thread at a time.  The frequency callback runs
**   inside an evaluation and must not call back into the library.
** - Every export that names a set takes the set index (0 to 255) first and
**   makes that set current; an index outside 0..255 or naming a closed slot
**   gives RFSYM_BAD_SET and changes nothing.
** - Text is zero-terminated 8-bit text.  A buffer comes with its size in
**   bytes and receives at most size-1 characters and a terminating zero,
**   unless its export says otherwise.
** - A status of 0 is success.  The reason of a failure is kept in the last
**   error, which getLastErrorMsg() reads and clears.  A success never clears
**   the last error: warnings (codes 20 and 101 to 109) may remain in it after
**   a successful evaluation.
** - A null pointer where the library must write, or a buffer size below 1,
**   gives RFSYM_MISUSE (the last error is set to it too).  A null text that
**   the library only reads counts as empty text unless its export says
**   otherwise.
** - The library owns everything it allocates; the host frees nothing.
*/
#ifndef RFSYM_H
#define RFSYM_H

#if defined(_WIN32) && !defined(RFSYM_STATIC)
#  if defined(RFSYM_BUILDING)
#    define RFSYM_API __declspec(dllexport)
#  else
#    define RFSYM_API __declspec(dllimport)
#  endif
#elif defined(RFSYM_BUILDING) && defined(__GNUC__)
#  define RFSYM_API __attribute__((visibility("default")))
#else
#  define RFSYM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
** Status codes returned by the exports.  Never renumbered.
*/
#define RFSYM_OK          0  /* success */
#define RFSYM_FAILED      1  /* the operation failed; the reason is in the last error */
#define RFSYM_NOT_DEFINED 7  /* getSymbolIndex: no symbol has that name */
#define RFSYM_NO_SYMBOL  30  /* no such symbol, or a replaceExpression result too long */
#define RFSYM_NO         31  /* negative answer (not basic, not found, nothing replaced) */
#define RFSYM_BAD_SET    32  /* set index outside 0..255 or naming a closed slot */
#define RFSYM_FULL       33  /* all 256 set slots are occupied */
#define RFSYM_MISUSE     34  /* a null pointer where the library must write, or a size below 1 */
#define RFSYM_BLANK      99  /* the expression is empty or blank */

/*
** Error codes held in the last error besides the status codes above.
** getLastErrorMsg() turns each into its message; codes without a message of
** their own read "Syntax error".
*/
#define RFSYM_ERR_DIVISION_BY_ZERO   8  /* "Syntax error" */
#define RFSYM_ERR_REDEFINED         13  /* "Symbol can not be defined again" */
#define RFSYM_ERR_INSERT_UNDONE     15  /* "Syntax error" */
#define RFSYM_ERR_NOT_DELETED       16  /* "Symbol can not be deleted" */
#define RFSYM_ERR_NOT_RENAMED       17  /* "Symbol '%s' can not be renamed" */
#define RFSYM_ERR_NO_MEMORY         18  /* "Syntax error" */
#define RFSYM_ERR_UNKNOWN_FUNCTION  20  /* warning: "Syntax error" */
#define RFSYM_ERR_OUT_OF_RANGE      23  /* "Argument out of range" */
#define RFSYM_ERR_NAME              24  /* "Symbol name error" */
#define RFSYM_ERR_NOT_WRITTEN       25  /* "Symbol file can not be written" */

/* The host's frequency callback: returns the current frequency. */
typedef double (*rfsym_freq_callback)(void);
/* The trace callback: stored by the library, never called. */
typedef void (*rfsym_trace_callback)(void);

/* ---- Symbol sets ------------------------------------------------------ */

/* Opens fileName into a new set and writes its index to *setIndex.  A
** missing or unreadable file gives an empty set bound to that name; lines
** that do not define are dropped.  A header line sets the unit codes.
** Status: 0; 33 when all slots are taken (*setIndex untouched); 34. */
RFSYM_API int openSymbols(const char* fileName, int* setIndex);

/* Creates an empty set without a file name.  Status: 0, 33, 34. */
RFSYM_API int newSymbols(int* setIndex);

/* Closes the set, releasing its symbols and frequency tables; no set is
** current afterwards.  Nothing is saved.  Status: 0, 32. */
RFSYM_API int closeSymbols(int set);

/* Reads the set's file again, replacing its symbols and frequency tables.
** Status: 0, 32. */
RFSYM_API int reloadSymbols(int set);

/* Removes every symbol and frequency table of the set; it keeps its file
** name.  Status: 0, 32. */
RFSYM_API int clearSymbols(int set);

/* Saves the set to its file.  The old file is replaced only once the new
** one is completely on disk.  Status: 0; 1 with last error 25 when nothing
** could be written (no file name, or the file cannot be created or fully
** written), the old file then being unchanged; 32. */
RFSYM_API int saveSymbols(int set);

/* Binds the set to fileName and saves it there.  Status: 0, 1 (last error
** 25), 32. */
RFSYM_API int saveAsSymbols(int set, const char* fileName);

/* Evaluates every symbol again in list order.  A failure stops at the first
** symbol that fails (its value becomes 0) and is reported only through the
** last error.  Status: 0, 32. */
RFSYM_API int recalculateSymbols(int set);

/* Writes the number of symbols of the set.  Status: 0, 32, 34. */
RFSYM_API int getSymbolsCount(int set, int* count);

/* Copies the message of the last error into buffer (at most size-1
** characters and a zero) and clears the last error.  Returns the code.  With
** size 0 or less nothing is written and the last error stays. */
RFSYM_API int getLastErrorMsg(char* buffer, int size);

/* ---- Single symbols ---------------------------------------------------- */
/* By name: the exact, case-sensitive name.  By position (the X forms and the
** positional inserts): 0-based; position 0 and every negative position
** address the first symbol, a position at or past the end gives 30. */

/* Value of the named symbol.  Status: 0, 30, 32, 34. */
RFSYM_API int getSymbolValue(int set, const char* name, double* value);
/* Value of the symbol at position.  Status: 0, 30, 32, 34. */
RFSYM_API int getSymbolValueX(int set, int position, double* value);
/* Redefines the named symbol as the text of value.  Returns 0 also when the
** redefinition failed; its outcome is in the last error.  Status: 0, 30, 32. */
RFSYM_API int setSymbolValue(int set, const char* name, double value);
/* The same for the symbol at position.  Status: 0, 30, 32. */
RFSYM_API int setSymbolValueX(int set, int position, double value);
/* Copies the stored expression (comment included).  Status: 0, 30, 32, 34. */
RFSYM_API int getSymbolExpression(int set, const char* name, char* buffer, unsigned size);
/* The same by position.  Status: 0, 30, 32, 34. */
RFSYM_API int getSymbolExpressionX(int set, int position, char* buffer, unsigned size);
/* Redefines the named symbol as name=expression; 0 whatever the redefinition
** gave, its outcome being in the last error.  Status: 0, 30, 32. */
RFSYM_API int setSymbolExpression(int set, const char* name, const char* expression);
/* The same by position.  Status: 0, 30, 32. */
RFSYM_API int setSymbolExpressionX(int set, int position, const char* expression);
/* Position of the named symbol; -1 and last error 7 when there is none.
** Status: 0, 7, 32, 34. */
RFSYM_API int getSymbolIndex(int set, const char* name, int* position);
/* Copies the name of the symbol at position.  Status: 0, 30, 32, 34. */
RFSYM_API int getSymbolName(int set, int position, char* buffer, int size);
/* Status 0 when the named symbol exists, else 30; 32. */
RFSYM_API int isSymbol(int set, const char* name);
/* Status 0 when the named symbol uses no symbol before it, 31 when it does,
** 30 when there is no such symbol; 32. */
RFSYM_API int isBasicSymbol(int set, const char* name);

/* ---- The current symbol ------------------------------------------------ */

/* Makes the first symbol current (none in an empty set).  Status: 0, 30, 32. */
RFSYM_API int firstCurrentSymbol(int set);
/* Makes the last symbol current (none in an empty set).  Status: 0, 30, 32. */
RFSYM_API int lastCurrentSymbol(int set);
/* Makes the named symbol current.  Status: 0, 30, 32. */
RFSYM_API int findCurrentSymbol(int set, const char* name);
/* Makes the symbol at position current.  Status: 0, 30, 32. */
RFSYM_API int findCurrentSymbolX(int set, int position);
/* Moves the current symbol back by one.  Status: 0, 30, 32. */
RFSYM_API int prevCurrentSymbol(int set);
/* Moves the current symbol on by one.  Status: 0, 30, 32. */
RFSYM_API int nextCurrentSymbol(int set);
/* Redefines the current symbol by a name=expression text; it may rename it.
** With no current symbol nothing happens.  Status: 0; 1 with the reason in
** the last error (17 when another symbol still uses the old name); 32. */
RFSYM_API int setCurrentSymbol(int set, const char* definition);
/* Gives the current symbol the empty name and expression.  Status: 0, 32. */
RFSYM_API int clearCurrentSymbol(int set);
/* Copies the current symbol's name.  Status: 0, 30, 32, 34. */
RFSYM_API int getCurrentSymbolName(int set, char* buffer, int size);
/* Position of the current symbol.  Status: 0, 30, 32, 34. */
RFSYM_API int getCurrentSymbolIndex(int set, int* position);
/* Value of the current symbol.  Status: 0, 30, 32, 34. */
RFSYM_API int getCurrentSymbolValue(int set, double* value);
/* Copies the current symbol's expression.  Status: 0, 30, 32, 34. */
RFSYM_API int getCurrentSymbolExpression(int set, char* buffer, unsigned size);

/* ---- Creating, inserting and deleting ---------------------------------- */

/* Appends name=expression.  Status: 0; 1 with the reason in the last error
** (13 for a name that exists, 15 when the set no longer recalculates); 32. */
RFSYM_API int addSymbol(int set, const char* name, const char* expression);
/* Links an empty symbol before the current one; it becomes current.
** Status: 0; 1 with last error 18 when memory runs out; 32. */
RFSYM_API int newSymbolBeforeCurrent(int set);
/* Links an empty symbol after the current one.  Status: 0, 1, 32. */
RFSYM_API int newSymbolAfterCurrent(int set);
/* Inserts name=expression before the current symbol and makes it current.
** Returns 0 whatever happened; a failure is in the last error.  Status: 0, 32. */
RFSYM_API int insertSymbolBeforeCurrent(int set, const char* name, const char* expression);
/* Inserts name=expression after the current symbol.  Status: 0, 32. */
RFSYM_API int insertSymbolAfterCurrent(int set, const char* name, const char* expression);
/* Inserts before the symbol at position (before the last one for a position
** at or past the end); the current symbol stays.  Status: 0, 32. */
RFSYM_API int insertSymbolBefore(int set, int position, const char* name, const char* expression);
/* Inserts after the symbol at position.  Status: 0, 32. */
RFSYM_API int insertSymbolAfter(int set, int position, const char* name, const char* expression);
/* Deletes the current symbol.  Status: 0; 1 with last error 16 when other
** symbols need it (it is kept); 32. */
RFSYM_API int deleteCurrentSymbol(int set);

/* ---- Unit codes -------------------------------------------------------- */

/* Writes the five library-wide unit codes to units[0..4].  Status: 0, 32, 34. */
RFSYM_API int getSymbolUnit(int set, int* units);
/* Sets the five unit codes from units[0..4].  Status: 0, 32, 34. */
RFSYM_API int setSymbolUnit(int set, const int* units);

/* ---- Evaluation -------------------------------------------------------- */

/* Evaluates expression against the set.  Status: 0 with *result set; 1 with
** *result 0 and the reason in the last error; 32; 34; 99 for a null or blank
** expression (tested before the set). */
RFSYM_API int calculateExpression(int set, const char* expression, double* result);
/* Evaluates expression with the whole-name occurrences of name bound to
** value.  Status: 0, 1, 32, 34, 99. */
RFSYM_API int evaluateExpression(int set, const char* expression, const char* name,
                                 double value, double* result);
/* Evaluates expression with count names bound to values, in array order.
** Status: 0, 1, 32, 34, 99. */
RFSYM_API int evaluateExpressionMP(int set, const char* expression, int count,
                                   const char* const* names, const double* values,
                                   double* result);

/* ---- Expression text --------------------------------------------------- */

/* Classifies expression: 0 number or nothing, 1 one name, 2 numbers,
** operators and built-ins only, 3 uses other names.  Status: 0, 32, 34. */
RFSYM_API int typeExpression(int set, const char* expression, int* type);
/* Status 0 when expression holds a whole-name occurrence of name, 31 when
** not; 32. */
RFSYM_API int inExpression(int set, const char* name, const char* expression);
/* Writes expression with every whole-name occurrence of oldName replaced by
** newName.  The result may hold at most size-2 characters.  Status: 0; 31
** nothing replaced; 30 result too long; 32; 34.  Only status 0 writes. */
RFSYM_API int replaceExpression(int set, const char* oldName, const char* newName,
                                const char* expression, char* buffer, int size);
/* Lists the symbols after name that use it, joined by ",", in buffer of
** length+1 bytes; *count is their number, negative when the list was cut.
** Status: 0, 32, 34. */
RFSYM_API int getSymbolDependency(int set, const char* name, char* buffer, int length,
                                  int* count);
/* Writes the record "|rest|token| kind" of expression (kind 0 number, 1 name,
** 2 longer).  The set index is not used.  Status: 0, 34. */
RFSYM_API int reduceExpression(int set, const char* expression, char* buffer, int size);

/* ---- Host callbacks ---------------------------------------------------- */

/* Registers the frequency callback that FREQ() and FREQTAB() call; null
** removes it. */
RFSYM_API void FreqFunction(rfsym_freq_callback callback);
/* Stores the trace callback; the library never calls it. */
RFSYM_API void TraceFunction(rfsym_trace_callback callback);

#ifdef __cplusplus
}
#endif

#endif /* RFSYM_H */
