/*
** host.c -- a small host of the rfsym library.
**
** It does what a modelling program does with the library: opens a symbol
** set bound to a file, defines a few quantities, tells the library how to
** learn the current frequency, evaluates, reads values back, changes the
** frequency and recalculates, saves, and reads the saved file again.  Every
** status is checked; a failure prints the library's message and ends the
** program with exit status 1.
**
**   host [FILE]      FILE is the symbol file to write (default: host.sym)
**
** Build it against an installed library with either of
**   cc host.c $(pkg-config --cflags --libs rfsym) -o host
**   cmake -S examples/host-cmake -B build-host   (find_package(rfsym))
*/
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "rfsym.h"

/* The host's own notion of the frequency being analysed, in GHz. */
static double analysis_ghz = 10.0;

/* The frequency callback: called inside an evaluation, so it only reads the
** host's state and never calls back into the library. */
static double current_frequency(void) { return analysis_ghz; }

/* Reports a status other than the expected one, with the last error. */
static int expect(int status, int expected, const char* what) {
  char message[RFSYM_MESSAGE_LENGTH + 1];
  int code;
  if (status == expected) return 1;
  code = getLastErrorMsg(message, (int)sizeof message);
  fprintf(stderr, "host: %s: status %d, expected %d (last error %d: %s)\n", what, status,
          expected, code, message);
  return 0;
}

/* Reports a value that differs from the one the model must give. */
static int near(double value, double wanted, const char* what) {
  if (fabs(value - wanted) <= 1e-9 * fabs(wanted)) return 1;
  fprintf(stderr, "host: %s is %.15g, expected %.15g\n", what, value, wanted);
  return 0;
}

/* The model: a rectangular waveguide feeding a patch on a substrate. */
static const char* const model[][2] = {
    {"f", "FREQ()"},                          /* GHz, from the callback */
    {"er", "4.4 ; substrate permittivity"},  /* a comment travels with it */
    {"lambda0", "C0()/(f*1E9)*1000"},         /* free-space wavelength, mm */
    {"a", "A_RECT(f)"},                       /* standard guide, broad side */
    {"w", "lambda0/2*SQRT(2/(er+1))"},        /* patch width, mm */
};

/* Defines the model in the set, one symbol after the other. */
static int define_model(int set) {
  size_t i;
  for (i = 0; i < sizeof model / sizeof model[0]; ++i)
    if (!expect(addSymbol(set, model[i][0], model[i][1]), RFSYM_OK, model[i][0])) return 0;
  return 1;
}

/* Reads the symbols the host shows and checks them against the formulas. */
static int check_values(int set, double guide_a) {
  double lambda0 = 299792458.0 / (analysis_ghz * 1e9) * 1000.0;
  double a = 0.0, w = 0.0;
  if (!expect(getSymbolValue(set, "a", &a), RFSYM_OK, "getSymbolValue a")) return 0;
  if (!expect(getSymbolValue(set, "w", &w), RFSYM_OK, "getSymbolValue w")) return 0;
  printf("at %g GHz: guide a = %g mm, patch width w = %.6f mm\n", analysis_ghz, a, w);
  return near(a, guide_a, "a") && near(w, lambda0 / 2.0 * sqrt(2.0 / 5.4), "w");
}

/* Evaluations that are not symbols: a free expression and a parameter. */
static int evaluate(int set) {
  double ratio = 0.0, quarter = 0.0;
  if (!expect(calculateExpression(set, "w/a", &ratio), RFSYM_OK, "calculateExpression"))
    return 0;
  if (!expect(evaluateExpression(set, "lambda0/(4*SQRT(eps))", "eps", 4.4, &quarter),
              RFSYM_OK, "evaluateExpression"))
    return 0;
  printf("w/a = %.6f, quarter wave in the substrate = %.6f mm\n", ratio, quarter);
  return 1;
}

/* A definition the library refuses: the status says so, the message why. */
static int refused_definition(int set) {
  char message[RFSYM_MESSAGE_LENGTH + 1];
  int count = 0;
  if (!expect(addSymbol(set, "bad", "w/(er-er)"), RFSYM_FAILED, "addSymbol bad")) return 0;
  if (getLastErrorMsg(message, (int)sizeof message) != RFSYM_ERR_DIVISION_BY_ZERO) {
    fprintf(stderr, "host: a division by zero was not reported as such\n");
    return 0;
  }
  printf("refused bad=w/(er-er): %s\n", message);
  if (!expect(getSymbolsCount(set, &count), RFSYM_OK, "getSymbolsCount")) return 0;
  return count == 5 || (fprintf(stderr, "host: %d symbols, expected 5\n", count), 0);
}

/* Opens the saved file in a second set and compares what it holds. */
static int read_back(const char* file) {
  char expression[64];
  int set = -1, count = 0, ok;
  if (!expect(openSymbols(file, &set), RFSYM_OK, "openSymbols (read back)")) return 0;
  ok = expect(getSymbolsCount(set, &count), RFSYM_OK, "getSymbolsCount") &&
       expect(getSymbolExpression(set, "er", expression, sizeof expression), RFSYM_OK,
              "getSymbolExpression er");
  if (ok && (count != 5 || strcmp(expression, "4.4; substrate permittivity") != 0)) {
    fprintf(stderr, "host: read back %d symbols, er=%s\n", count, expression);
    ok = 0;
  }
  if (ok) printf("read back %d symbols from %s\n", count, file);
  return expect(closeSymbols(set), RFSYM_OK, "closeSymbols (read back)") && ok;
}

/* The host's session with the library. */
static int run(const char* file) {
  int set = -1;
  if (!expect(openSymbols(file, &set), RFSYM_OK, "openSymbols")) return 0;
  if (!expect(clearSymbols(set), RFSYM_OK, "clearSymbols")) return 0; /* start afresh */
  FreqFunction(current_frequency);
  if (!define_model(set) || !check_values(set, 22.86) || !evaluate(set)) return 0;
  analysis_ghz = 2.4; /* the values follow only after a recalculation */
  if (!expect(recalculateSymbols(set), RFSYM_OK, "recalculateSymbols")) return 0;
  if (!check_values(set, 109.22) || !refused_definition(set)) return 0;
  if (!expect(saveSymbols(set), RFSYM_OK, "saveSymbols")) return 0;
  if (!expect(closeSymbols(set), RFSYM_OK, "closeSymbols")) return 0;
  FreqFunction(NULL);
  return read_back(file);
}

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : "host.sym";
  if (!run(file)) return 1;
  printf("saved %s\n", file);
  return 0;
}
