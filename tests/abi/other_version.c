/* A stand-in for a newer librfsym, preloaded ahead of the real one: only its
** rfsym_version() differs, so that a client can be shown the loaded
** library's version when it is not the one the client was built with. */
#include "rfsym.h"

int rfsym_version(const char** text) {
  if (text) *text = "1.2.3";
  return 10203;
}
