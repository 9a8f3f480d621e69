// The version of the loaded library, from the header it was built with.
#include "rfsym.h"

#define RFSYM_STRINGIFY_(x) #x
#define RFSYM_STRINGIFY(x) RFSYM_STRINGIFY_(x)

static_assert(RFSYM_VERSION_MINOR < 100 && RFSYM_VERSION_PATCH < 100,
              "RFSYM_VERSION_NUMBER keeps two digits each for the minor and the patch");

extern "C" {

int rfsym_version(const char** text) {
  static const char kText[] = RFSYM_STRINGIFY(RFSYM_VERSION_MAJOR) "." RFSYM_STRINGIFY(
      RFSYM_VERSION_MINOR) "." RFSYM_STRINGIFY(RFSYM_VERSION_PATCH);
  if (text) *text = kText;
  return RFSYM_VERSION_NUMBER;
}

}  // extern "C"
