/*
** functions.c -- a host that adds functions of its own to the language.
**
** It registers DB (a power ratio in dB, refusing ratios that are not
** positive) on the default engine, defines a small model that uses it,
** sweeps the model over frequency, and shows what the failures look like:
** a callback that refuses its argument, a function called with the wrong
** count, a callback that tries to change the set it is evaluated in, and a
** function that was removed.
**
**   functions
*/
#include <math.h>
#include <stdio.h>

#include "rfsym.h"

static double analysis_ghz = 1.0;
static double current_frequency(void) { return analysis_ghz; }

/* DB(p): 10 log10(p); a ratio that is not positive has no dB value. */
static int db(void* user, const double* args, int count, double* result) {
  (void)user;
  (void)count;
  if (!(args[0] > 0)) {
    rfsym_functionError("p must be > 0");
    return 1;
  }
  *result = 10 * log10(args[0]);
  return 0;
}

/* TOUCH(x): tries to add a symbol to the set being evaluated (refused). */
static int touch(void* user, const double* args, int count, double* result) {
  int* refusal = (int*)user;
  char message[RFSYM_MESSAGE_LENGTH + 1];
  (void)count;
  if (addSymbol(0, "late", "1") != RFSYM_OK) *refusal = getLastErrorMsg(message, sizeof message);
  *result = args[0];
  return 0;
}

/* Prints the last failure: its code, message and the engine's reason. */
static void show_failure(rfsym_engine* e, const char* text) {
  char message[RFSYM_MESSAGE_LENGTH + 1], reason[RFSYM_MESSAGE_LENGTH + 1];
  int code = getLastErrorMsg(message, sizeof message);
  rfsym_errorReason(e, code, reason, sizeof reason);
  printf("%-16s fails: code %d, %s (%s)\n", text, code, message, reason);
}

int main(void) {
  rfsym_engine* e = rfsym_defaultEngine();
  int set = -1, refusal = 0, i;
  double v = 0.0;
  if (rfsym_defineFunction(e, "DB", 1, 1, db, NULL, RFSYM_FUNCTION_PURE) != RFSYM_OK ||
      rfsym_defineFunction(e, "TOUCH", 1, 1, touch, &refusal, 0) != RFSYM_OK ||
      newSymbols(&set) != RFSYM_OK)
    return 1;
  FreqFunction(current_frequency);

  /* A model that uses it: the loss of a line of 0.2 dB/GHz, as a ratio and in dB. */
  addSymbol(set, "len", "0.3");
  addSymbol(set, "ratio", "POW10(-0.02*FREQ()*len)");
  addSymbol(set, "loss_db", "-db(ratio)");
  if (getSymbolValue(set, "loss_db", &v) != RFSYM_OK) return 1;
  printf("loss at %.0f GHz: %.4f dB\n", analysis_ghz, v);

  /* A sweep: the frequency changes, the set is recalculated. */
  for (i = 0; i < 4; ++i) {
    analysis_ghz = 2.0 + 2.0 * i;
    if (recalculateSymbols(set) != RFSYM_OK || getSymbolValue(set, "loss_db", &v) != RFSYM_OK)
      return 1;
    printf("loss at %.0f GHz: %.4f dB\n", analysis_ghz, v);
  }

  /* The failures. */
  if (calculateExpression(set, "DB(0)", &v) == RFSYM_FAILED) show_failure(e, "DB(0)");
  if (calculateExpression(set, "DB(1,2)", &v) == RFSYM_FAILED) show_failure(e, "DB(1,2)");
  if (calculateExpression(set, "TOUCH(5)", &v) == RFSYM_OK)
    printf("%-16s gives %g; adding a symbol inside it was refused with code %d\n", "TOUCH(5)", v,
           refusal);
  rfsym_removeFunction(e, "DB");
  if (calculateExpression(set, "1+DB(10)", &v) == RFSYM_OK) {
    char message[RFSYM_MESSAGE_LENGTH + 1], reason[RFSYM_MESSAGE_LENGTH + 1];
    int code = getLastErrorMsg(message, sizeof message);
    rfsym_errorReason(e, code, reason, sizeof reason);
    printf("%-16s gives %g with warning %d (%s)\n", "1+DB(10)", v, code, reason);
  }
  return 0;
}
