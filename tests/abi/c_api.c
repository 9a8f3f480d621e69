/* The public header used from C: create a set, define, evaluate, read the
** reason of a failure, close. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "rfsym.h"

static int failures = 0;

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

int main(void) {
  int set = -1;
  double v = 0.0;
  char message[256];

  {
    /* The loaded library is the one of this build: its number and text are
    ** the header's macros, and the text is the project's version. */
    const char* text = NULL;
    char expected[32];
    snprintf(expected, sizeof expected, "%d.%d.%d", RFSYM_VERSION_MAJOR, RFSYM_VERSION_MINOR,
             RFSYM_VERSION_PATCH);
    CHECK(rfsym_version(NULL) == RFSYM_VERSION_NUMBER);
    CHECK(rfsym_version(&text) == RFSYM_VERSION_NUMBER);
    CHECK(text != NULL && strcmp(text, expected) == 0);
    CHECK(text != NULL && strcmp(text, RFSYM_PROJECT_VERSION) == 0);
    CHECK(RFSYM_VERSION_NUMBER == RFSYM_VERSION_MAJOR * 10000 + RFSYM_VERSION_MINOR * 100 +
                                      RFSYM_VERSION_PATCH);
  }

  CHECK(newSymbols(&set) == RFSYM_OK);
  CHECK(addSymbol(set, "a", "3") == RFSYM_OK);
  CHECK(addSymbol(set, "w", "2*a+1") == RFSYM_OK);
  CHECK(calculateExpression(set, "w*2", &v) == RFSYM_OK);
  CHECK(fabs(v - 14.0) < 1e-12);

  CHECK(calculateExpression(set, "2*-3", &v) == RFSYM_FAILED);
  CHECK(getLastErrorMsg(message, (int)sizeof message) == 4);
  CHECK(strcmp(message, "Syntax error") == 0);

  CHECK(calculateExpression(set, "b+1", &v) == RFSYM_FAILED);
  CHECK(getLastErrorMsg(message, (int)sizeof message) == 7);
  CHECK(strcmp(message, "Symbol 'b' is not defined") == 0);

  CHECK(closeSymbols(set) == RFSYM_OK);
  CHECK(closeSymbols(set) == RFSYM_BAD_SET);

  if (failures == 0) printf("C interface: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
