/*
** rfsym.h -- the public interface of the rfsym symbol and expression engine.
**
** This file is the contract between the library and its host.  If a
** function does not appear here, it is not part of the interface.  The
** step-by-step guide is docs/embedding.md, the expression language is
** docs/language.md, and every code with its message is in docs/codes.md.
**
** General rules
** - Engines and threads.  All state (the set table, the current set, the
**   unit codes, the last error, the callbacks) belongs to an engine.  The
**   plain exports work on the process's default engine; each has a twin
**   rfsym_<name>(rfsym_engine*, ...) that works on an engine the host made
**   with rfsym_engine_new() (see "Engines" at the end of this file).
**   An engine is used by one thread at a time: calls on one engine, the
**   default engine included, must not overlap.  Different engines may run on
**   different threads at once; they share no mutable state.  The frequency
**   callback runs inside an evaluation, on the calling thread, and should
**   not call back into the library; if it does, every export that would
**   change or release a set of its engine (clearSymbols, closeSymbols,
**   reloadSymbols, recalculateSymbols, saveAsSymbols, the set, insert,
**   delete and navigation exports) answers RFSYM_FAILED with last error
**   RFSYM_ERR_DURING_EVALUATION (27) and changes nothing.  Exports that
**   read, evaluate or make a new set still work, on any set, whatever the
**   evaluation that called the callback (a free expression, a definition,
**   a recalculation): they see each set whole, as they would outside the
**   callback.  An evaluation inside the callback may call it again, up to
**   RFSYM_CALLBACK_DEPTH (16) callbacks of one engine running one inside
**   another.  A FREQ() or FREQTAB() that would call one more does not call
**   it and fails with RFSYM_ERR_CALLBACK_DEPTH (29), and so does every
**   FREQ() and FREQTAB() whose callback is running then: each evaluation of
**   the chain fails with 29, the outermost one included.
** - The frequency callback must return to the library.  An exception that
**   leaves it (a C++ callback) is caught where the callback returns: that
**   FREQ() or FREQTAB() fails its evaluation with RFSYM_ERR_CALLBACK_FAILED
**   (35) and the callback is not asked again for it.  The exception must
**   not pass through C frames of the host on its way.  Leaving the callback
**   by longjmp (or any unwinding the library does not see) is not
**   allowed: the library cannot tell such an engine from one whose
**   callback still runs, so it does not recover it.  The engine then stays
**   inside the callback for good: the exports that change or release a set
**   answer 1 with 27, the others keep working, and rfsym_engine_free()
**   releases nothing (the memory of the engine and of the evaluation that
**   was left is lost).
** - Every export that names a set takes the set index (0 to 255) first and
**   makes that set current; the set stays current after the call.  An index
**   outside 0..255 or naming a closed slot gives RFSYM_BAD_SET and changes
**   nothing, with one exception: while no set is current (at load time and
**   after closeSymbols) the index -1 names a working state that belongs to
**   no set.  It starts empty, is emptied when a set is next named, and never
**   has a file name: saveSymbols and saveAsSymbols write nothing there and
**   answer 1 with last error 25 (saveAsSymbols keeps no name), reloadSymbols
**   empties it, and FREQTAB reads table n from ".fr<n>" in the current
**   directory.  While a set is current, -1 gives RFSYM_BAD_SET.
** - Text is zero-terminated 8-bit text, compared byte for byte: symbol names
**   are case-sensitive, built-in names are not.
** - A buffer comes with its size in bytes and receives at most size-1
**   characters and a terminating zero; a longer text is cut without notice.
**   The exports that copy a name, an expression or a record zero the bytes
**   after the text up to the end of the buffer.  replaceExpression and
**   getSymbolDependency have buffer rules of their own.
** - A status of 0 is success.  The reason of a failure is kept in the last
**   error, which getLastErrorMsg() reads and clears.  A success never clears
**   the last error: warnings (codes 20 and 101 to 109) may remain in it after
**   a successful evaluation, and so may the code of an earlier failure.
** - Some exports always answer 0 and report the outcome of their definition
**   only in the last error (setSymbolValue, setSymbolExpression, their X
**   forms, and the four insertSymbol... exports).  Read the last error after
**   them.
** - A null pointer where the library must write, or a buffer size below 1,
**   gives RFSYM_MISUSE and leaves the last error as it was, so the reason of
**   an earlier failure can still be read (getLastErrorMsg is the exception:
**   it never fails).  A null text that the library only reads counts as
**   empty text unless its export says otherwise.
** - When memory runs out, any export may answer RFSYM_FAILED with last error
**   18 (13 when a definition cannot get the record of its symbol), also one
**   whose status line below does not list 1; the sets and files are then as
**   they were before the call.  The exports that always answer 0 may answer 0
**   or 1 then, with the code in the last error either way.
** - Numbers are read and written without the C locale: a host that calls
**   setlocale() still gets "." as the decimal point.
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
** their own read "Syntax error".  The other codes a definition or an
** evaluation can leave (1 to 6, 9, 10, 19, 22, and 101 to 109 from frequency
** tables) are listed in docs/codes.md.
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
#define RFSYM_ERR_NOT_READ          26  /* "Symbol file can not be read" */
#define RFSYM_ERR_DURING_EVALUATION 27  /* "Not allowed during an evaluation" */
#define RFSYM_ERR_NOT_REPLACED      28  /* "Symbol file can not be replaced whole" */
#define RFSYM_ERR_CALLBACK_DEPTH    29  /* "Frequency callbacks nested too deeply" */
#define RFSYM_ERR_CALLBACK_FAILED   35  /* "Frequency callback failed" */
#define RFSYM_ERR_FUNCTION_FAILED   36  /* "Function '%s' failed" */
#define RFSYM_ERR_BUILTIN_NAME      37  /* "A built-in function has that name" */
#define RFSYM_ERR_NOT_BRACKETED     40  /* "Target not reached inside the bounds" */
#define RFSYM_ERR_NO_CONVERGENCE    41  /* "Solution not found within the iterations" */
#define RFSYM_ERR_NOT_VARIED        42  /* "Symbol '%s' can not be varied" */

/* The other codes; their message is "Syntax error" unless given here
** (docs/codes.md says when each one comes). */
#define RFSYM_ERR_EMPTY_NAME              1  /* "=3" */
#define RFSYM_ERR_NAME_NOT_LETTER         2  /* "1x=3" */
#define RFSYM_ERR_EMPTY_EXPRESSION        3  /* "x=" */
#define RFSYM_ERR_MISPLACED_OPERATOR      4  /* "2*-3", "2+" */
#define RFSYM_ERR_MISPLACED_PAREN         5  /* "2(3)" */
#define RFSYM_ERR_UNOPENED_PAREN          6  /* "1)" */
#define RFSYM_ERR_UNDEFINED               7  /* "Symbol '%s' is not defined" */
#define RFSYM_ERR_UNCLOSED_PAREN          9  /* "(1" */
#define RFSYM_ERR_EMPTY_PARENS           10  /* "()" */
#define RFSYM_ERR_EMPTY_DEFINITION       19  /* nothing but blanks */
#define RFSYM_ERR_OPERAND_AFTER_OPERAND  22  /* "2x", "(1)2" */

/* Frequency tables: 100 plus the result of reading or looking up a table,
** warnings left by a FREQTAB() that counted as 0.  101 to 107 have messages
** of their own, "Read frequency file - ...". */
#define RFSYM_ERR_FREQ_BASE             100
#define RFSYM_ERR_FREQ_NO_FILE          101  /* the table file cannot be opened */
#define RFSYM_ERR_FREQ_NO_STRUCTURE     102  /* no such table (a negative table argument) */
#define RFSYM_ERR_FREQ_CANNOT_COPY      103  /* kept for its message; never left */
#define RFSYM_ERR_FREQ_BAD_FORMAT       104  /* rows of different lengths */
#define RFSYM_ERR_FREQ_EMPTY_FILE       105  /* no row, or rows of one number */
#define RFSYM_ERR_FREQ_NEGATIVE         106  /* a negative frequency */
#define RFSYM_ERR_FREQ_NON_INCREASING   107  /* frequencies not increasing */
#define RFSYM_ERR_FREQ_NEGATIVE_COLUMN  108  /* FREQTAB's column is negative */
#define RFSYM_ERR_FREQ_NO_COLUMN        109  /* no column of that number */

/* RFSYM_IS_WARNING(code) -- nonzero for the codes that may stay in the last
** error after a success, the value computed with 0 in their place: an
** unknown function (20) and a FREQTAB() that failed (101 to 109).  Every
** other nonzero code is a failure.  code is evaluated more than once. */
#define RFSYM_IS_WARNING(code) \
  ((code) == RFSYM_ERR_UNKNOWN_FUNCTION || \
   ((code) >= RFSYM_ERR_FREQ_NO_FILE && (code) <= RFSYM_ERR_FREQ_NO_COLUMN))

/*
** Limits a host sizes its buffers and loops by.
*/
#define RFSYM_MAX_NAME_LENGTH        511  /* characters of a symbol name */
#define RFSYM_MAX_EXPRESSION_LENGTH 1023  /* characters of a stored expression */
#define RFSYM_WINDOW_LENGTH         4095  /* characters of an expression the parser reads */
#define RFSYM_MAX_SETS               256  /* sets open at once in one engine */
#define RFSYM_MESSAGE_LENGTH         255  /* characters of a message of getLastErrorMsg */
#define RFSYM_UNIT_COUNT               5  /* unit codes of getSymbolUnit / setSymbolUnit */
#define RFSYM_CALLBACK_DEPTH          16  /* frequency callbacks of one engine running one inside another */

/* The host's frequency callback: returns the current frequency, in the unit
** the host's frequency files use (GHz where A_RECT and friends take it).  It
** is called afresh at every FREQ() and every successful FREQTAB(), on the
** calling thread, should not call into the library (see the general rules
** for what happens if it does) and must return (no longjmp out of it). */
typedef double (*rfsym_freq_callback)(void);
/* The trace callback: stored by the library, never called. */
typedef void (*rfsym_trace_callback)(void);

/* ---- Version ----------------------------------------------------------- */
/* The version of the interface this header describes.  A new minor version
** only adds (exports, codes, fields at the end of a structure the host does
** not allocate); a new major version is a new SONAME (librfsym.so.<major>),
** see docs/embedding.md.  RFSYM_VERSION_NUMBER orders versions:
** major * 10000 + minor * 100 + patch. */
#define RFSYM_VERSION_MAJOR 1
#define RFSYM_VERSION_MINOR 0
#define RFSYM_VERSION_PATCH 0
#define RFSYM_VERSION_NUMBER \
  (RFSYM_VERSION_MAJOR * 10000 + RFSYM_VERSION_MINOR * 100 + RFSYM_VERSION_PATCH)

/* rfsym_version -- the version of the library that is loaded, which may be
** newer than the header the host was built with: the number, as
** RFSYM_VERSION_NUMBER gives it, and, when text is not null, "major.minor.patch"
** in *text (a text of the library's, valid for ever).  Takes no engine and
** never fails; a null text is allowed.  A host that needs an export added
** after the version it was built with compares the number before using it. */
RFSYM_API int rfsym_version(const char** text);

/* ---- Symbol sets ------------------------------------------------------ */
/* A set is an ordered list of symbols, optionally bound to a symbol file.
** Up to 256 sets are open at once; a new set takes the lowest free slot. */

/* openSymbols -- opens fileName into a new set.
** The set takes the lowest free slot, becomes current and is bound to
** fileName (null reads as empty).  The file is read line by line: a line
** ">" followed by five numbers sets the library-wide unit codes, a line
** name=expression appends a symbol, anything else is skipped.  A line that
** does not define (a name that exists, a symbol used before it is defined,
** a syntax error) is dropped without notice, and so is every line that uses
** a dropped symbol; a line that divides by zero is kept with the value 0.
** A last line without a line break is read too.  A missing file (or a
** dangling symbolic link) gives an empty set that is still bound to that
** name, so that a later saveSymbols() creates it.  Only regular files are
** read, and opening never waits.  The first symbol becomes current.
** Status: 0 with the index written to *setIndex; 1 with last error 26 when
** the file exists but cannot be read whole (no read permission, no regular
** file, a read error), taking no slot and leaving the unit codes as they
** were; 33 when all 256 slots are taken (*setIndex untouched in both);
** 34 for a null setIndex.
** Last error: 0 after a dropped line; a kept line may leave a warning.
** What each line did is kept as the set's read report (see
** rfsym_readReportLine); rfsym_openSymbolsWith takes options. */
RFSYM_API int openSymbols(const char* fileName, int* setIndex);

/* newSymbols -- creates an empty set without a file name.
** The set takes the lowest free slot and becomes current.
** Status: 0 with the index written to *setIndex; 33 (*setIndex untouched);
** 34 for a null setIndex.  The last error is not touched. */
RFSYM_API int newSymbols(int* setIndex);

/* closeSymbols -- closes the set: its symbols and cached frequency tables
** are released and its slot is free again.  Nothing is saved.  No set is
** current afterwards.
** Status: 0, 32. */
RFSYM_API int closeSymbols(int set);

/* reloadSymbols -- reads the set's file again, as openSymbols() does,
** replacing all its symbols; its cached frequency tables are discarded and
** read again at their next use.  A set without a file name becomes empty.
** The file's header line changes the unit codes.
** Status: 0; 1 with last error 26 when the file exists but cannot be read
** whole, the set and the unit codes staying as they were; 1 with 27 inside
** the frequency callback; 32.  Last error as for openSymbols(). */
RFSYM_API int reloadSymbols(int set);

/* clearSymbols -- removes every symbol and cached frequency table of the
** set; it stays open and keeps its file name.
** Status: 0, 32. */
RFSYM_API int clearSymbols(int set);

/* saveSymbols -- writes the set to its file: the header line with the five
** unit codes, then one name=expression line per symbol in list order (an
** empty-named symbol is left out; values are not written), every line
** ending in CR LF.  The old file is replaced only once the new one is
** completely on disk, so a failed or killed save leaves it as it was; the
** new file keeps the old one's owner, group, permission bits, access
** control list and extended attributes, and is readable by its owner only
** until then.  Every save of a file takes the same lock as the rfsym tool's
** edits, waiting up to 60 s for another save.  A symbolic link is followed,
** a dangling one too, except another user's link in a sticky
** world-writable directory.  rfsym_errorReason gives the system's reason
** of a failure.
** Status: 0; 1 with last error 25 when nothing could be written (no file
** name, as for a set from newSymbols(), a file without any write
** permission bit -- for root too --, no regular file, a link another user
** planted, or the file cannot be created or fully written); 1 with last
** error 28 when a new file could not take the old one's owner and group
** (another user's file in a shared directory): the file is left whole as
** it was, never rewritten in place; 32. */
RFSYM_API int saveSymbols(int set);

/* saveAsSymbols -- binds the set to fileName (null reads as empty) and saves
** it there as saveSymbols() does.  The set keeps the new name even when the
** save fails.  Frequency tables read from now on come from files beside the
** new name; tables already cached stay.  The working state of no set (-1)
** takes no name: nothing is written there.
** Status: 0; 1 with last error 25 or 28; 32. */
RFSYM_API int saveAsSymbols(int set, const char* fileName);

/* recalculateSymbols -- evaluates every symbol again in list order, each
** seeing only itself and the symbols before it; run it after the frequency
** callback's answer has changed.  A failure stops at the first symbol that
** fails (its value becomes 0, later symbols keep their values) and is
** reported only through the last error, which then holds that symbol's code.
** Status: 0, 32. */
RFSYM_API int recalculateSymbols(int set);

/* getSymbolsCount -- writes the number of symbols of the set to *count.
** Status: 0, 32, 34 (null count). */
RFSYM_API int getSymbolsCount(int set, int* count);

/* getLastErrorMsg -- reads and clears the last error.
** Copies the message of the last error into buffer (at most size-1
** characters and a zero; at most 255 characters in all), "%s" in the
** messages of codes 7 and 17 being replaced by the name concerned, and sets
** the last error to 0.  Code 0 gives the empty text.
** Returns the code that was read.  With size 0 or less, or a null buffer,
** nothing is written and the last error stays. */
RFSYM_API int getLastErrorMsg(char* buffer, int size);

/* ---- Single symbols ---------------------------------------------------- */
/* By name: the exact, case-sensitive name (null reads as empty, which finds
** the first symbol with the empty name, if any).  By position (the X forms
** and the positional inserts): 0-based; position 0 and every negative
** position address the first symbol, a position at or past the end gives 30.
** None of the getters moves the current symbol or touches the last error
** (except getSymbolIndex, see there). */

/* getSymbolValue -- writes the value of the named symbol to *value.
** Status: 0; 30 no such symbol; 32; 34 (null value). */
RFSYM_API int getSymbolValue(int set, const char* name, double* value);

/* getSymbolValueX -- writes the value of the symbol at position.
** Status: 0, 30, 32, 34. */
RFSYM_API int getSymbolValueX(int set, int position, double* value);

/* setSymbolValue -- redefines the named symbol as name=<the text of value>:
** the value is written with 15 significant digits and the symbol gives up
** its former expression; every later symbol is recalculated.  An infinity
** or NaN is written as 1/0, -1/0 or 0/0 and so refused with code 8.  The
** current symbol stays where it was.
** Status: 0 whatever the redefinition gave; 30 no such symbol; 32.
** Last error: 0 on success (or a warning); otherwise the failure's code,
** e.g. 8 for a division by zero, 17 when a later symbol then fails on a
** missing name; the symbol then keeps its old definition and value, and the
** symbols after it keep the values of the failed recalculation until the
** next one. */
RFSYM_API int setSymbolValue(int set, const char* name, double value);

/* setSymbolValueX -- the same for the symbol at position.
** Status: 0, 30, 32; outcome in the last error. */
RFSYM_API int setSymbolValueX(int set, int position, double value);

/* getSymbolExpression -- copies the stored expression of the named symbol
** (blanks before a ";" removed, a ";" comment as written) into buffer.
** Status: 0; 30; 32; 34 (null buffer or size 0). */
RFSYM_API int getSymbolExpression(int set, const char* name, char* buffer, unsigned size);

/* getSymbolExpressionX -- the same by position.  Status: 0, 30, 32, 34. */
RFSYM_API int getSymbolExpressionX(int set, int position, char* buffer, unsigned size);

/* setSymbolExpression -- redefines the named symbol as name=expression
** (null reads as empty, which fails with code 3), and recalculates the set;
** a redefinition that breaks a later symbol is undone.
** Status: 0 whatever the redefinition gave; 30; 32.
** Last error: as for setSymbolValue(); 17 also when the expression uses a
** symbol that stands after this one. */
RFSYM_API int setSymbolExpression(int set, const char* name, const char* expression);

/* setSymbolExpressionX -- the same by position.  Status: 0, 30, 32. */
RFSYM_API int setSymbolExpressionX(int set, int position, const char* expression);

/* getSymbolIndex -- writes the 0-based position of the named symbol.
** Status: 0; 7 when there is none: *position is set to -1, the last error
** to 7 and its message names the symbol; 32; 34 (null position). */
RFSYM_API int getSymbolIndex(int set, const char* name, int* position);

/* getSymbolName -- copies the name of the symbol at position into buffer.
** Status: 0, 30, 32, 34 (null buffer or size below 1). */
RFSYM_API int getSymbolName(int set, int position, char* buffer, int size);

/* isSymbol -- asks whether the named symbol exists.
** Status: 0 it exists; 30 it does not; 32. */
RFSYM_API int isSymbol(int set, const char* name);

/* isBasicSymbol -- asks whether the named symbol uses no symbol before it.
** The test is textual: for each earlier symbol, the first occurrence of its
** name in the stored expression (comment included) counts as a use when
** neither neighbour is a letter or a digit.
** Status: 0 basic; 31 it uses an earlier symbol; 30 no such symbol; 32. */
RFSYM_API int isBasicSymbol(int set, const char* name);

/* ---- The current symbol ------------------------------------------------ */
/* Each set has a current symbol (or none); the navigation exports move it,
** and it is kept while other sets are used. */

/* firstCurrentSymbol -- makes the first symbol current.
** Status: 0; 30 for an empty set (no symbol is current then); 32. */
RFSYM_API int firstCurrentSymbol(int set);

/* lastCurrentSymbol -- makes the last symbol current.
** Status: 0; 30 for an empty set; 32. */
RFSYM_API int lastCurrentSymbol(int set);

/* findCurrentSymbol -- makes the named symbol current.
** Status: 0; 30 no such symbol (the current symbol stays); 32. */
RFSYM_API int findCurrentSymbol(int set, const char* name);

/* findCurrentSymbolX -- makes the symbol at position current.
** Status: 0; 30 past the end (the current symbol stays); 32. */
RFSYM_API int findCurrentSymbolX(int set, int position);

/* prevCurrentSymbol -- makes the symbol before the current one current.
** Status: 0; 30 when there is no current symbol or it is the first (it
** stays); 32. */
RFSYM_API int prevCurrentSymbol(int set);

/* nextCurrentSymbol -- makes the symbol after the current one current.
** Status: 0; 30 when there is no current symbol or it is the last; 32. */
RFSYM_API int nextCurrentSymbol(int set);

/* setCurrentSymbol -- redefines the current symbol by a name=expression text
** (null reads as empty); it may rename it and keeps its place.  Every
** symbol is then recalculated; a redefinition that breaks one is undone.
** With no current symbol nothing happens.
** Status: 0; 1 with the reason in the last error: a definition code (19,
** 24, 1, 2, 3, 13), an evaluation code, or 17 when a later symbol still
** uses the old name or the expression uses a later symbol; 32. */
RFSYM_API int setCurrentSymbol(int set, const char* definition);

/* clearCurrentSymbol -- gives the current symbol the empty name and the
** empty expression; its value and place stay.  It then counts as 0 in
** recalculations and is left out when the set is saved.
** Status: 0 (also with no current symbol), 32. */
RFSYM_API int clearCurrentSymbol(int set);

/* getCurrentSymbolName -- copies the current symbol's name into buffer.
** Status: 0; 30 no current symbol; 32; 34 (null buffer or size below 1). */
RFSYM_API int getCurrentSymbolName(int set, char* buffer, int size);

/* getCurrentSymbolIndex -- writes the current symbol's 0-based position.
** Status: 0, 30, 32, 34. */
RFSYM_API int getCurrentSymbolIndex(int set, int* position);

/* getCurrentSymbolValue -- writes the current symbol's value.
** Status: 0, 30, 32, 34. */
RFSYM_API int getCurrentSymbolValue(int set, double* value);

/* getCurrentSymbolExpression -- copies the current symbol's expression.
** Status: 0, 30, 32, 34 (null buffer or size 0). */
RFSYM_API int getCurrentSymbolExpression(int set, char* buffer, unsigned size);

/* ---- Creating, inserting and deleting ---------------------------------- */
/* A definition is the text name=expression.  Blanks are removed from it
** before a ";" (so "my var = 2 * x" defines myvar as 2*x), the ";" comment
** is kept as written.  A name is a letter followed by letters, digits and
** underscores, at most 511 characters; an expression is kept to its first
** 1023 characters.  After every insertion all symbols are recalculated,
** and an insertion after which some symbol fails is undone. */

/* addSymbol -- appends name=expression (nulls read as empty) after the last
** symbol.  It becomes current only when the last symbol was current or the
** set was empty.  Its expression may use any symbol before it.
** Status: 0; 1 with the reason in the last error: 19 empty definition, 24
** bad character after the name, 1 empty name, 2 name not beginning with a
** letter, 3 empty expression, 13 the name exists, 15 the set no longer
** recalculates, or an evaluation code (7 undefined symbol, 8 division by
** zero, ...); 32.  On success the last error is 0 or a warning. */
RFSYM_API int addSymbol(int set, const char* name, const char* expression);

/* newSymbolBeforeCurrent -- links a symbol with the empty name, the empty
** expression and the value 0 before the current symbol; it becomes current.
** In an empty set it is the only symbol; with no current symbol in a
** non-empty set it goes before the last symbol and does not become current.
** Give it a definition with setCurrentSymbol(); until then it is not saved.
** Status: 0; 1 with last error 18 when memory runs out; 32. */
RFSYM_API int newSymbolBeforeCurrent(int set);

/* newSymbolAfterCurrent -- the same, after the current symbol (after the
** last one when there is no current symbol).  Status: 0, 1, 32. */
RFSYM_API int newSymbolAfterCurrent(int set);

/* insertSymbolBeforeCurrent -- inserts name=expression before the current
** symbol; on success the new symbol is current, on failure the previous
** current symbol is current again.  In an empty set it becomes the only
** symbol.
** Status: 0 whatever happened; 32.
** Last error: 0 on success (or a warning); otherwise the codes of
** addSymbol(), 15 in particular when the expression uses a symbol that
** stands after the insertion point. */
RFSYM_API int insertSymbolBeforeCurrent(int set, const char* name, const char* expression);

/* insertSymbolAfterCurrent -- the same, after the current symbol.
** Status: 0, 32; outcome in the last error. */
RFSYM_API int insertSymbolAfterCurrent(int set, const char* name, const char* expression);

/* insertSymbolBefore -- inserts name=expression before the symbol at
** position (before the last one for a position at or past the end).  The
** current symbol stays the one it was; in a set that was empty no symbol is
** current afterwards.
** Status: 0, 32; outcome in the last error as for the inserts above. */
RFSYM_API int insertSymbolBefore(int set, int position, const char* name, const char* expression);

/* insertSymbolAfter -- the same, after the symbol at position (after the
** last one for a position at or past the end).  Status: 0, 32. */
RFSYM_API int insertSymbolAfter(int set, int position, const char* name, const char* expression);

/* deleteCurrentSymbol -- deletes the current symbol if no other symbol
** needs it; its successor (for the last symbol, its predecessor) becomes
** current.
** Status: 0 deleted, or no current symbol; 1 with last error 16 when the
** set does not recalculate without it: it is kept, current, and the values
** are as before; 32. */
RFSYM_API int deleteCurrentSymbol(int set);

/* ---- Unit codes -------------------------------------------------------- */
/* Five integer codes, library-wide (the same whatever set is named), saved
** in the header line of every symbol file and set by every header line
** read.  The library gives them no meaning; -1 means "not set", which all
** five are when the library is loaded. */

/* getSymbolUnit -- writes the five unit codes to units[0..4].
** Status: 0, 32, 34 (null units). */
RFSYM_API int getSymbolUnit(int set, int* units);

/* setSymbolUnit -- sets the five unit codes from units[0..4].
** Status: 0, 32, 34 (null units). */
RFSYM_API int setSymbolUnit(int set, const int* units);

/* ---- Evaluation -------------------------------------------------------- */
/* The expression language is described in docs/language.md.  Every byte
** outside 0x21..0x7F (blanks, tabs, line ends, bytes from 0x80 up) is removed
** before parsing, text from the first ";" on is a comment, and at most 4095
** characters are read.  Names resolve against the symbols of the set. */

/* calculateExpression -- evaluates expression against the set.
** Status: 99 with last error 99 for a null, empty or blank expression
** (*result untouched; tested before the set); 32; 34 (null result); 0 with
** *result set; 1 with *result 0 and the reason in the last error.
** After a success the last error may hold a warning: 20 (a function that
** is not a built-in counted as 0) or 101 to 109 (a FREQTAB() that failed
** and counted as 0). */
RFSYM_API int calculateExpression(int set, const char* expression, double* result);

/* evaluateExpression -- evaluates expression with name bound to value.
** Every whole-name occurrence of name (trimmed; delimited by + - * / ^ ( ,
** or a blank before it and + - * / ^ , ) or a blank after it) is replaced by
** the text of value (15 significant digits) in parentheses, then the text
** is evaluated as calculateExpression() does.  The parameter hides a symbol
** of the same name; write symbol(name) to reach the symbol instead.  An
** empty name binds nothing.
** Status: 34 (null result); 32 (tested before the expression); 99 with last
** error 99 for a blank expression; then as calculateExpression(). */
RFSYM_API int evaluateExpression(int set, const char* expression, const char* name,
                                 double value, double* result);

/* evaluateExpressionMP -- evaluates expression with count names bound to
** values, bound one after another in array order as evaluateExpression()
** binds one (a name given twice is bound by its first entry).  A count of 0
** or less binds nothing.
** Status: 34 (null result, or null names or values with a positive count);
** 32; 99; then as calculateExpression(). */
RFSYM_API int evaluateExpressionMP(int set, const char* expression, int count,
                                   const char* const* names, const double* values,
                                   double* result);

/* ---- Expression text --------------------------------------------------- */
/* These exports look at the text only; they evaluate nothing and set no
** last error, not even for misuse (status 34). */

/* typeExpression -- classifies expression without evaluating it, after the
** built-in names have been cut out of it: 0 nothing or a number (possibly
** signed), 1 a single name, 2 numbers, operators and built-ins only, 3 it
** uses other names.  Whether those names are defined does not matter.
** Status: 0 with *type written; 32; 34 (null expression or type). */
RFSYM_API int typeExpression(int set, const char* expression, int* type);

/* inExpression -- asks whether expression holds a whole-name occurrence of
** name, delimited by + - * / ^ ( , ) or a blank on both sides.  Text up to
** a first "=" and from a ";" on is not searched.  Nulls read as empty.
** Status: 0 found; 31 not found; 32. */
RFSYM_API int inExpression(int set, const char* name, const char* expression);

/* replaceExpression -- writes expression with every whole-name occurrence
** of oldName replaced by newName (occurrences as for inExpression(); the
** left-hand side of a definition and a ";" comment are dropped from the
** result).  Buffer rule of its own: the result may hold at most size-2
** characters; the bytes after it are zeroed to the end of the buffer.
** Status: 0 written; 31 nothing replaced (or oldName equals newName); 30
** the result does not fit (always so for a size below 2); 32; 34 (null
** buffer).  Only status 0 writes the buffer. */
RFSYM_API int replaceExpression(int set, const char* oldName, const char* newName,
                                const char* expression, char* buffer, int size);

/* getSymbolDependency -- lists the symbols after the named one whose
** expressions name it directly (as for inExpression()), joined by "," in
** list order.  Buffer rule of its own: buffer holds length+1 bytes and gets
** at most length characters and a zero; a list that did not fit is cut and
** reported by a negative count.  A negative length writes nothing.
** *count is the number of symbols listed (0 for a name not in the set).
** Status: 0, 32, 34 (null count, or null buffer with length 0 or more). */
RFSYM_API int getSymbolDependency(int set, const char* name, char* buffer, int length,
                                  int* count);

/* reduceExpression -- writes the record "|rest|token| kind" of expression:
** its first token (a leading sign dropped), the text after it, and the kind
** 0 for a single number, 1 for a single name or nothing, 2 for anything
** longer; "2*a" gives "|*a|2| 2".  Blanks are removed first.  The record is
** cut to size-1 characters.  The set index is not used and no set is
** selected.
** Status: 0 (also for size 0 or less, which writes nothing); 34 (null
** expression, or null buffer with a positive size). */
RFSYM_API int reduceExpression(int set, const char* expression, char* buffer, int size);

/* ---- Host callbacks ---------------------------------------------------- */

/* FreqFunction -- registers the frequency callback that FREQ() and FREQTAB()
** call, replacing any earlier one; null removes it, and FREQ() is then 0.
** Symbol values do not follow a new frequency by themselves: call
** recalculateSymbols().  While the callback runs, exports that change or
** release a set answer 1 with last error 27; the set of the evaluation is
** current again when it returns.  Callbacks nested too deeply fail the
** evaluation with 29, an exception out of the callback with 35 (see the
** general rules). */
RFSYM_API void FreqFunction(rfsym_freq_callback callback);

/* TraceFunction -- stores the trace callback; the library never calls it. */
RFSYM_API void TraceFunction(rfsym_trace_callback callback);

/* ---- Engines ----------------------------------------------------------- */
/* An engine holds everything the plain exports act on: 256 set slots, the
** current set, the five unit codes, the last error and the two callbacks.
** The plain exports use the process's default engine; the rfsym_ family
** below acts on the engine it is given and on no other, with the same
** arguments, statuses and last error as the plain export of the same name.
** A null engine gives RFSYM_MISUSE and changes nothing anywhere.  A new
** engine is as the default engine is at load time: no set open, unit codes
** -1, last error 0, no callbacks.  Thread rule: see the general rules. */

/* The host's frequency and trace callbacks with its user data: the library
** passes user back unchanged and never reads it. */
typedef double (*rfsym_user_freq_callback)(void* user);
typedef void (*rfsym_user_trace_callback)(void* user);

typedef struct rfsym_engine rfsym_engine;

/* rfsym_engine_new -- makes an engine of its own.  Returns null when memory
** runs out. */
RFSYM_API rfsym_engine* rfsym_engine_new(void);

/* rfsym_engine_free -- releases the engine with all its sets (nothing is
** saved); the handle is invalid afterwards.  A null engine is ignored.
** Called inside the engine's own frequency callback, it releases nothing
** at once: the evaluation that waits for the callback goes on, the call
** the host made on the engine completes as usual, and the engine is
** released when the outermost call running on it returns.  The host uses
** the handle no more once it has called this, even inside the callback. */
RFSYM_API void rfsym_engine_free(rfsym_engine* engine);

/* rfsym_FreqFunction, rfsym_TraceFunction -- register the engine's
** callbacks, with the user data handed to every call, as FreqFunction()
** and TraceFunction() do for the default engine.  Status: 0; 34 for a null
** engine. */
RFSYM_API int rfsym_FreqFunction(rfsym_engine* engine, rfsym_user_freq_callback callback,
                                 void* user);
RFSYM_API int rfsym_TraceFunction(rfsym_engine* engine, rfsym_user_trace_callback callback,
                                  void* user);

/* The twins of the plain exports above, in the same order.  Status: as the
** plain export; 34 also for a null engine (rfsym_getLastErrorMsg included). */
RFSYM_API int rfsym_openSymbols(rfsym_engine* engine, const char* fileName, int* setIndex);
RFSYM_API int rfsym_newSymbols(rfsym_engine* engine, int* setIndex);
RFSYM_API int rfsym_closeSymbols(rfsym_engine* engine, int set);
RFSYM_API int rfsym_reloadSymbols(rfsym_engine* engine, int set);
RFSYM_API int rfsym_clearSymbols(rfsym_engine* engine, int set);
RFSYM_API int rfsym_saveSymbols(rfsym_engine* engine, int set);
RFSYM_API int rfsym_saveAsSymbols(rfsym_engine* engine, int set, const char* fileName);
RFSYM_API int rfsym_recalculateSymbols(rfsym_engine* engine, int set);
RFSYM_API int rfsym_getSymbolsCount(rfsym_engine* engine, int set, int* count);
RFSYM_API int rfsym_getLastErrorMsg(rfsym_engine* engine, char* buffer, int size);
RFSYM_API int rfsym_getSymbolValue(rfsym_engine* engine, int set, const char* name, double* value);
RFSYM_API int rfsym_getSymbolValueX(rfsym_engine* engine, int set, int position, double* value);
RFSYM_API int rfsym_setSymbolValue(rfsym_engine* engine, int set, const char* name, double value);
RFSYM_API int rfsym_setSymbolValueX(rfsym_engine* engine, int set, int position, double value);
RFSYM_API int rfsym_getSymbolExpression(rfsym_engine* engine, int set, const char* name, char* buffer, unsigned size);
RFSYM_API int rfsym_getSymbolExpressionX(rfsym_engine* engine, int set, int position, char* buffer, unsigned size);
RFSYM_API int rfsym_setSymbolExpression(rfsym_engine* engine, int set, const char* name, const char* expression);
RFSYM_API int rfsym_setSymbolExpressionX(rfsym_engine* engine, int set, int position, const char* expression);
RFSYM_API int rfsym_getSymbolIndex(rfsym_engine* engine, int set, const char* name, int* position);
RFSYM_API int rfsym_getSymbolName(rfsym_engine* engine, int set, int position, char* buffer, int size);
RFSYM_API int rfsym_isSymbol(rfsym_engine* engine, int set, const char* name);
RFSYM_API int rfsym_isBasicSymbol(rfsym_engine* engine, int set, const char* name);
RFSYM_API int rfsym_firstCurrentSymbol(rfsym_engine* engine, int set);
RFSYM_API int rfsym_lastCurrentSymbol(rfsym_engine* engine, int set);
RFSYM_API int rfsym_findCurrentSymbol(rfsym_engine* engine, int set, const char* name);
RFSYM_API int rfsym_findCurrentSymbolX(rfsym_engine* engine, int set, int position);
RFSYM_API int rfsym_prevCurrentSymbol(rfsym_engine* engine, int set);
RFSYM_API int rfsym_nextCurrentSymbol(rfsym_engine* engine, int set);
RFSYM_API int rfsym_setCurrentSymbol(rfsym_engine* engine, int set, const char* definition);
RFSYM_API int rfsym_clearCurrentSymbol(rfsym_engine* engine, int set);
RFSYM_API int rfsym_getCurrentSymbolName(rfsym_engine* engine, int set, char* buffer, int size);
RFSYM_API int rfsym_getCurrentSymbolIndex(rfsym_engine* engine, int set, int* position);
RFSYM_API int rfsym_getCurrentSymbolValue(rfsym_engine* engine, int set, double* value);
RFSYM_API int rfsym_getCurrentSymbolExpression(rfsym_engine* engine, int set, char* buffer, unsigned size);
RFSYM_API int rfsym_addSymbol(rfsym_engine* engine, int set, const char* name, const char* expression);
RFSYM_API int rfsym_newSymbolBeforeCurrent(rfsym_engine* engine, int set);
RFSYM_API int rfsym_newSymbolAfterCurrent(rfsym_engine* engine, int set);
RFSYM_API int rfsym_insertSymbolBeforeCurrent(rfsym_engine* engine, int set, const char* name, const char* expression);
RFSYM_API int rfsym_insertSymbolAfterCurrent(rfsym_engine* engine, int set, const char* name, const char* expression);
RFSYM_API int rfsym_insertSymbolBefore(rfsym_engine* engine, int set, int position, const char* name, const char* expression);
RFSYM_API int rfsym_insertSymbolAfter(rfsym_engine* engine, int set, int position, const char* name, const char* expression);
RFSYM_API int rfsym_deleteCurrentSymbol(rfsym_engine* engine, int set);
RFSYM_API int rfsym_getSymbolUnit(rfsym_engine* engine, int set, int* units);
RFSYM_API int rfsym_setSymbolUnit(rfsym_engine* engine, int set, const int* units);
RFSYM_API int rfsym_calculateExpression(rfsym_engine* engine, int set, const char* expression, double* result);
RFSYM_API int rfsym_evaluateExpression(rfsym_engine* engine, int set, const char* expression, const char* name, double value, double* result);
RFSYM_API int rfsym_evaluateExpressionMP(rfsym_engine* engine, int set, const char* expression, int count, const char* const* names, const double* values, double* result);
RFSYM_API int rfsym_typeExpression(rfsym_engine* engine, int set, const char* expression, int* type);
RFSYM_API int rfsym_inExpression(rfsym_engine* engine, int set, const char* name, const char* expression);
RFSYM_API int rfsym_replaceExpression(rfsym_engine* engine, int set, const char* oldName, const char* newName, const char* expression, char* buffer, int size);
RFSYM_API int rfsym_getSymbolDependency(rfsym_engine* engine, int set, const char* name, char* buffer, int length, int* count);
RFSYM_API int rfsym_reduceExpression(rfsym_engine* engine, int set, const char* expression, char* buffer, int size);

/* rfsym_recalculateChanged -- evaluates only what changed: the symbols
** whose definitions differ from what the previous call on this set saw
** (a value set, a new expression, a new symbol, or a name in an expression
** that now means another symbol), and every symbol that uses one of them,
** directly or through others, in list order, each seeing only itself and
** the symbols before it.  The other symbols keep their values and the
** frequency callback is not asked for them: after the frequency changed,
** rfsym_recalculateSymbols is the call.  The first call on a set, the first
** after a failure and the first after the set was read again or cleared
** evaluate every symbol.  A symbol that uses itself is evaluated only when
** it is among them.  To find what changed, the call compares every
** symbol's name and expression text with the set's dependency graph (no
** evaluation).
** *evaluated (may be null) receives the number of symbols evaluated, the
** failing one included.  A failure stops at the first symbol that fails
** (its value becomes 0) and is reported only through the last error, as
** for rfsym_recalculateSymbols.
** Status: 0; 32; 34 for a null engine; 1 with last error 27 inside the
** engine's frequency callback. */
RFSYM_API int rfsym_recalculateChanged(rfsym_engine* engine, int set, int* evaluated);

/* rfsym_setSymbolNumber -- redefines the named symbol as name=<number>,
** where number is the shortest text that reads back as exactly value (a
** negative zero as 0, which is what any expression gives for it), and
** recalculates the set as setSymbolValue()
** does.  Unlike setSymbolValue(), which writes 15 significant digits, the
** symbol then holds value itself, bit for bit, and so does the stored text
** once read again; the ";" comment of the former expression is kept (cut at
** the longest expression a symbol holds).  The current symbol stays where
** it was.
** Status: 0 whatever the redefinition gave, its outcome in the last error
** as for setSymbolValue(); 30 no such symbol; 32; 34 for a null engine or
** name; 1 with last error 23, rfsym_errorSymbol naming the symbol, for an
** infinite or NaN value (nothing changed); 1 with last error 27 inside the
** engine's frequency callback. */
RFSYM_API int rfsym_setSymbolNumber(rfsym_engine* engine, int set, const char* name, double value);

/* ---- Diagnostics --------------------------------------------------------
** What an engine's last failure or warning leaves beside the last error:
** where it arose, why, which symbol and which table file.  They are written
** when a failure or a warning arises and cleared when an evaluation, a
** definition, a recalculation or rfsym_freqTableRange starts; reading the
** last error message leaves them.  No plain twin: they are asked of an
** engine. */

/* rfsym_errorPosition -- the place of the last failure or warning, as a
** character offset (0 first) into the text it arose in, or -1 when it is not
** known.  The text: the one the caller gave to rfsym_calculateExpression or
** rfsym_setCurrentSymbol, blanks and comment counted; the expression text
** given to rfsym_addSymbol, the insert exports and rfsym_setSymbolExpression;
** for rfsym_evaluateExpression(MP) the caller's text unless a parameter was
** bound into it (then -1).  A problem that arose while a recalculation
** evaluated a stored symbol (rfsym_recalculateSymbols, code 15) is placed in
** that symbol's stored expression, which rfsym_errorSymbol names.
** Status: 0; 34 for a null engine or offset. */
RFSYM_API int rfsym_errorPosition(rfsym_engine* engine, int* offset);

/* rfsym_errorReason -- the short reason for code where its message says
** little ("Syntax error"), e.g. "an operator stands where an operand is
** expected"; for code 20 it names the engine's last unknown function
** ("unknown function SQTR, taken as 0"); for codes 25 and 28 it gives the
** system's reason the engine's last save failed ("No space left on device",
** "Permission denied"), empty when none is known.  An empty text for any
** other code whose message is specific already.  The text is cut to size-1 characters and
** the rest of the buffer zeroed.  Status: 0; 34 for a null engine or buffer
** or a size below 1. */
RFSYM_API int rfsym_errorReason(rfsym_engine* engine, int code, char* buffer, int size);

/* rfsym_errorSymbol -- the symbol of the last failure or warning: the one
** whose definition failed or warned, or the one a recalculation stopped at
** or that raised its last warning.  Empty when none.  Buffer as for
** rfsym_errorReason.  Status: 0; 34 for a null engine or buffer or a size
** below 1. */
RFSYM_API int rfsym_errorSymbol(rfsym_engine* engine, char* buffer, int size);

/* rfsym_warningFile -- the table file the last failing FREQTAB (or
** rfsym_freqTableRange) tried (codes 101 to 109), e.g. "filter.fr2"; empty
** when none.  Buffer and status as for
** rfsym_errorSymbol. */
RFSYM_API int rfsym_warningFile(rfsym_engine* engine, char* buffer, int size);

/* ---- Codes ---------------------------------------------------------------
** What a code says, asked of no engine: for a host that keeps codes apart
** from the engine that left them, or has none at hand. */

/* rfsym_codeMessage -- the message of code as getLastErrorMsg() gives it,
** with no engine and no last error: "%s" in the messages of codes 7 and 17
** is replaced by name (null reads as empty; the name is copied as text,
** never used as a format), and code 0 gives the empty text.  Any int is a
** code: one without a message of its own reads "Syntax error".  At most
** 255 characters; the text is cut to size-1 characters and the rest of the
** buffer zeroed.  Status: 0; 34 for a null buffer or a size below 1. */
RFSYM_API int rfsym_codeMessage(int code, const char* name, char* buffer, int size);

/* ---- Reading with options, and the read report -------------------------
** No plain twins: they are asked of an engine. */

/* Flags of rfsym_openSymbolsWith and rfsym_reloadSymbolsWith; 0 reads as
** openSymbols() and reloadSymbols() do.
** RFSYM_OPEN_KEEP_FAILING keeps a line whose only fault is its evaluation
** where it is read: a definition that fails with a division by zero (8) or
** an argument out of range (23), for instance at the frequency the callback
** gives while the file is read, is kept as a symbol with its expression
** and the value NaN (also a division by zero, which is otherwise kept with
** the value 0).  So is a line whose only fault is that it uses such a kept
** line (it would fail with 7 on that line's name while the file is read).
** A line with any other fault (a syntax error, a name that is not defined
** or that another line has, a name error) is dropped as always.  Kept
** lines are symbols like the others: a recalculation fails at one where
** its evaluation fails and succeeds where it does not, as if the line had
** been read at a frequency where it evaluates, and a save writes them. */
#define RFSYM_OPEN_KEEP_FAILING 1

/* rfsym_openSymbolsWith -- openSymbols() with flags.
** Status: as openSymbols(); 34 also for a flag bit that is not defined
** (nothing is opened). */
RFSYM_API int rfsym_openSymbolsWith(rfsym_engine* engine, const char* fileName, int flags,
                                    int* setIndex);

/* rfsym_reloadSymbolsWith -- reloadSymbols() with flags.
** Status: as reloadSymbols(); 34 also for a flag bit that is not defined
** (nothing is read). */
RFSYM_API int rfsym_reloadSymbolsWith(rfsym_engine* engine, int set, int flags);

/* What a line of the file is (rfsym_read_line.kind). */
#define RFSYM_LINE_DEFINITION 0  /* any line that is none of the others */
#define RFSYM_LINE_HEADER     1  /* ">" as its first byte: the unit codes */
#define RFSYM_LINE_COMMENT    2  /* ";" as its first byte that is not a blank */
#define RFSYM_LINE_BLANK      3  /* nothing but blanks (or a zero byte first) */

/* What became of a line (rfsym_read_line.outcome). */
#define RFSYM_LINE_NOT_DEFINITION 0  /* a header, comment or blank line */
#define RFSYM_LINE_DEFINED        1  /* a symbol with its value */
#define RFSYM_LINE_KEPT           2  /* a symbol with the value NaN (RFSYM_OPEN_KEEP_FAILING) */
#define RFSYM_LINE_DROPPED        3  /* no symbol */

/* One line of a read report.  The texts belong to the library: they stay
** valid, unchanged, until the set is read again (opened, reloaded) or
** closed, or the engine is freed; never null, "" when there is nothing. */
typedef struct rfsym_read_line {
  int line;      /* line number in the file, 1 for the first */
  int kind;      /* RFSYM_LINE_DEFINITION, _HEADER, _COMMENT or _BLANK */
  int outcome;   /* RFSYM_LINE_NOT_DEFINITION, _DEFINED, _KEPT or _DROPPED */
  int code;      /* why the line was kept or dropped (a last-error code:
                    7, 8, 13, 23, 24, ...); 0 for a defined line */
  int offset;    /* byte (0 first) of the line where code arose, carriage
                    returns not counted; -1 when not known or no code.  For a
                    line kept because it uses a kept line, where that name
                    stands */
  int warning;   /* a code that did not stop the definition: 20 (unknown
                    function), 101 to 109 (a FREQTAB that failed), or 8 for a
                    division by zero kept with the value 0; else 0 */
  const char* name;        /* the symbol the line defines (a dropped line:
                              the name as far as it was read) */
  const char* missing;     /* for code 7: the name that was not found */
  const char* message;     /* the message of code, as getLastErrorMsg()
                              gives it, the name filled in */
  const char* reason;      /* the short reason of code, as rfsym_errorReason
                              gives it; "" where the message says it;
                              for 36 the reason the function gave */
  const char* warningText; /* for 101 to 109 the table file tried; for 20
                              the unknown function */
} rfsym_read_line;

/* rfsym_readReportCount -- the number of lines the set's last read took
** (every line of the file, a last line without a line break included).
** A set from newSymbols() and the working state of no set (-1) before it
** is read have none; clearSymbols() and saves leave the report.  A failed
** reload keeps the report of the read before.
** Status: 0 with *count written; 32; 34 (null engine or count). */
RFSYM_API int rfsym_readReportCount(rfsym_engine* engine, int set, int* count);

/* rfsym_readReportLine -- fills *line with the report of the index-th line
** (0 first) of the set's last read.
** Status: 0; 30 for an index outside 0 .. count-1 (*line untouched); 32;
** 34 (null engine or line).  The last error is not touched. */
RFSYM_API int rfsym_readReportLine(rfsym_engine* engine, int set, int index,
                                   rfsym_read_line* line);

/* ---- For developers ---------------------------------------------------- */

/* rfsym_programText -- the compiled program of expression as text, for a
** developer to read: the expression as the engine reads a host's text
** (every byte outside 0x21..0x7F removed, up to the first ";", at most 4095
** bytes), the registers its numbers and names load, one instruction a
** line, and the register of the result; or a line that says the
** interpreter reads the text at every run.  The layout is not a stable
** format.  Nothing is evaluated: no set is selected, no name is looked up
** and the last error stays as it was.  *needed is set to the length of
** the whole text plus one; the text is cut to size-1 characters and the
** rest of the buffer zeroed.  size 0 (buffer may then be null) only sets
** *needed.
** Status: 0; 34 for a null engine, expression or needed, a negative size,
** or a null buffer with a positive size. */
RFSYM_API int rfsym_programText(rfsym_engine* engine, const char* expression, char* buffer,
                                int size, int* needed);

/* ---- Tables ------------------------------------------------------------ */

/* One built-in: its name in upper case (a text of the library's, valid for
** ever) and the least and most arguments a call of it is meant to have, the
** first argument included: 0 and 0 for FREQ, EPS0, MU0 and C0, 1 and 17 for
** MIN, MAX, AND and OR, 2 and 2 for ATAN2 and the comparisons, 3 and 3 for
** IF, 1 and 2 for FREQTAB, 1 and 1 for the others.  A call with another
** count is still evaluated as docs/language.md says (extra arguments are
** ignored, IF with two takes 0 for the third); the counts tell a checker
** which calls to point at. */
typedef struct rfsym_builtin_info {
  const char* name;
  int minArguments;
  int maxArguments;
} rfsym_builtin_info;

/* rfsym_builtinCount -- the number of built-ins (37).  Takes no engine. */
RFSYM_API int rfsym_builtinCount(void);

/* rfsym_builtinInfo -- fills *info with built-in index (0 to count-1, in
** the order docs/language.md lists them).  Takes no engine.
** Status: 0; 30 for an index outside 0 .. count-1 (*info untouched); 34
** for a null info. */
RFSYM_API int rfsym_builtinInfo(int index, rfsym_builtin_info* info);

/* rfsym_freqTableRange -- the first and the last frequency of table n of the
** set (the file named after the set's file with ".fr<n>", as FREQTAB names
** it), in the file's unit.  The table is read into the set's cache, as a
** FREQTAB(n) would read it, and stays there.
** Status: 0 with *first and *last written; 1 with last error 100 plus the
** table's code, *first and *last untouched: 102 for a negative n, 101 when
** the file cannot be opened, 104 to 107 when it cannot be used (105 also
** for rows of one number); rfsym_warningFile then names the file (empty for
** 102); 32; 34 (null engine, first or last). */
RFSYM_API int rfsym_freqTableRange(rfsym_engine* engine, int set, int table, double* first,
                                   double* last);

/* ---- Solving -----------------------------------------------------------
** No plain twin: asked of an engine. */

/* Flags of rfsym_solveSymbol. RFSYM_SOLVE_KEEP keeps the solution: the
** varied symbol's number is replaced by it. */
#define RFSYM_SOLVE_KEEP 1
/* The most trial values one rfsym_solveSymbol evaluates the target at. */
#define RFSYM_SOLVE_MAX_ITERATIONS 100

/* rfsym_solveSymbol -- the value of the symbol named varied, between lower
** and upper, at which the symbol named target takes the value goal, at the
** frequency the engine's callback gives.  The varied symbol is one whose
** expression is a single number (a sign allowed, a ";" comment kept) and
** that stands before the target; at each trial value it holds that value
** exactly, as a double, and the symbols from it through the target are
** evaluated as a recalculation evaluates them.  The root is bracketed by
** the two bounds (the target minus goal changes sign between them) and
** found by TOMS 748 (Alefeld, Potra and Shi), until the bracket is no wider
** than tolerance, or, for a tolerance of 0, as narrow as doubles allow;
** *value is its middle.  Each trial value counts in *iterations, the two
** bounds and the value given back included, at most
** RFSYM_SOLVE_MAX_ITERATIONS.  When reached is not null, *reached is the
** target's value at *value.
** The set is left as it was (every value, the varied symbol's expression)
** unless flags holds RFSYM_SOLVE_KEEP and the solve succeeds: the varied
** symbol's number then becomes the shortest text that reads back as
** *value exactly, and the set is recalculated (its outcome in the last
** error, as for setSymbolValue()).
** Status: 0 with *value, *iterations (and *reached) written; 30 with last
** error 7 when no symbol is named target or varied (the name recorded);
** 32; 34 for a null value or iterations, or a flag bit not defined; 27 for
** a call inside the engine's frequency callback (status 1); otherwise 1
** with the reason in the last error and rfsym_errorSymbol naming the symbol:
**   23 (the varied symbol) a bound, goal or tolerance that is infinite or
**      NaN, lower not below upper, or a negative tolerance;
**   42 (the varied symbol) it is not a single number, it is the target, or
**      the target stands before it;
**   40 (the target) the target minus goal has the same sign at both bounds;
**   41 (the target) the bracket was still wider than tolerance after the
**      last trial; *value holds its middle;
**   the code of a failed evaluation (8, 23, 7, a frequency-table or callback
**      code ...) when a symbol from the first through the target failed at a
**      trial value: *value holds that trial value, rfsym_errorSymbol names
**      the symbol that failed; a target without a value (NaN) fails with 23.
** *iterations is written on every status 1 but 23 and 42. */
RFSYM_API int rfsym_solveSymbol(rfsym_engine* engine, int set, const char* target, double goal,
                                const char* varied, double lower, double upper,
                                double tolerance, int flags, double* value, int* iterations,
                                double* reached);

/* ---- Functions a host registers -----------------------------------------
** An engine calls a function the host registered on it wherever it calls a
** built-in: in one-shot evaluations, definitions, recalculations, the kept
** programs of texts and of symbols, and the typing, search and dependency
** services.  Its name is matched without regard to case, as a built-in's
** is.  A call of a name that is neither a built-in nor registered (any
** more) counts as 0 with the warning 20 (RFSYM_ERR_UNKNOWN_FUNCTION) that
** names it, as it always did; with nothing registered nothing changes.
** Registering, replacing or removing a function drops every kept program
** that calls a function not built in, and every set recalculates in full at
** its next recalculation.
**
** The callback is called on the thread that evaluates, inside the
** evaluation, with the call's arguments args[0 .. count-1] (the first
** argument first; count lies between the function's least and most counts:
** a call with another count fails without calling it).  It writes the
** value to *result and returns 0, or returns non-zero: the evaluation then
** fails with status 1 and last error RFSYM_ERR_FUNCTION_FAILED (36), whose
** message names the function; rfsym_errorReason(engine, 36, ...) gives the
** message the callback set with rfsym_functionError (or "the function
** failed"), rfsym_errorPosition the call's place.  A C++ exception that
** leaves the callback is caught where it returns and fails the evaluation
** in the same way, with the exception's what() as the reason.  Inside the
** callback the engine may be read and evaluated in, as inside the
** frequency callback; the exports that change or release a set, and those
** below, answer RFSYM_FAILED with 27 (RFSYM_ERR_DURING_EVALUATION).  A call
** of a function while RFSYM_CALLBACK_DEPTH callbacks of the engine run one
** inside another fails with 36 without calling it.  Leaving the callback by
** longjmp is not allowed (see the frequency callback above). */

/* The callback of a host function.  user is the pointer given at its
** registration; args holds count arguments; 0 with *result written, or
** non-zero for a failure. */
typedef int (*rfsym_function)(void* user, const double* args, int count, double* result);

/* The most arguments a host function may take: the arguments a call keeps. */
#define RFSYM_MAX_FUNCTION_ARGUMENTS 17

/* A flag of rfsym_defineFunction: the function gives the same result for
** the same arguments and reads nothing else (no frequency, no symbol).  A
** set whose symbols call only pure functions and built-ins recalculates
** incrementally, as one without calls; a symbol that calls a function
** without this flag is evaluated at every recalculation, as one that calls
** FREQ() is. */
#define RFSYM_FUNCTION_PURE 1

/* rfsym_defaultEngine -- the handle of the default engine, the one the
** plain exports work on, so that a host of the plain exports can register
** functions there.  Never null; the library owns it: do not give it to
** rfsym_engine_free. */
RFSYM_API rfsym_engine* rfsym_defaultEngine(void);

/* rfsym_defineFunction -- registers the function name (the rules of a
** symbol name: a letter first, then letters, digits or "_", at most 511
** characters) on the engine, taking from minArguments to maxArguments
** arguments, or replaces the one of that name (any case).  maxArguments is
** at most 17, the arguments a call keeps; minArguments is at least 1, or 0
** with maxArguments 0 for a function called with empty parentheses ("F()",
** called with count 0).  flags: 0 or RFSYM_FUNCTION_PURE.  The library
** keeps function and user (it never frees user) until the function is
** replaced or removed or the engine is freed.
** Status: 0; 1 with 24 (RFSYM_ERR_NAME) for a name that breaks the rules,
** with 37 (RFSYM_ERR_BUILTIN_NAME) for a built-in's name, with 27 inside a
** callback of the engine; 34 for a null engine, name or function, counts
** outside those rules, or a flag bit that is not defined. */
RFSYM_API int rfsym_defineFunction(rfsym_engine* engine, const char* name, int minArguments,
                                   int maxArguments, rfsym_function function, void* user,
                                   int flags);

/* rfsym_removeFunction -- removes the function name (any case) from the
** engine; a call of it then counts as an unknown function's (warning 20).
** Status: 0; 31 (RFSYM_NO) when no function of that name is registered; 1
** with 27 inside a callback of the engine; 34 for a null engine or name. */
RFSYM_API int rfsym_removeFunction(rfsym_engine* engine, const char* name);

/* rfsym_functionError -- sets the reason of the failure a host function
** is about to report: call it in the callback just before returning
** non-zero.  The message (null reads as empty; at most 255 characters are
** kept, copied) belongs to the calling thread and is taken by the next
** failure of a function on that thread, so a message set by a callback
** that then returns 0 stays for the next failure.  Takes no engine and
** never fails. */
RFSYM_API void rfsym_functionError(const char* message);

/* rfsym_useFunctions -- registers every function of the library named
** (matched without regard to case) on the engine, as pure functions, in
** place of any registered function of the same name.  The one library is
** "rf" (the hyperbolic and rounding functions, dB conversions, special
** functions, transmission-line and waveguide formulas; docs/functions.md
** lists them).  No library is registered unless asked for.  Outside a
** formula's range a function fails with 36 and a reason that names the
** argument ("w must be > 0").
** Status: 0; 31 (RFSYM_NO) for a library of another name; 1 with 27
** inside a callback of the engine; 34 for a null engine or library. */
RFSYM_API int rfsym_useFunctions(rfsym_engine* engine, const char* library);

/* rfsym_functionInfo -- fills *info with the function the host registered
** on the engine under name (any case): its name in upper case (a text of
** the engine's, valid until the function is replaced or removed or the
** engine is freed) and its least and most argument counts, as a checker
** reads a built-in's from rfsym_builtinInfo.
** Status: 0; 30 (RFSYM_NO_SYMBOL) when none is registered under name
** (*info untouched); 34 for a null engine, name or info. */
RFSYM_API int rfsym_functionInfo(rfsym_engine* engine, const char* name, rfsym_builtin_info* info);

#ifdef __cplusplus
}
#endif

#endif /* RFSYM_H */
