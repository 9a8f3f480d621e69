// A C locale whose decimal separator is a comma, for the tests that show that
// numbers are read and written with a point whatever locale the host has set.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace rfsym::testing {

// Why commaLocale() found none: the message of a test that has to skip.
inline constexpr const char* kNoCommaLocale =
    "no locale with a decimal comma: scripts/deps.sh generates de_DE.UTF-8 (locales package), "
    "and localedef could not make it here";

namespace detail {

// Whether name is a locale this process can switch to and whose decimal
// separator is a comma.  Leaves the C locale in force.
inline bool isCommaLocale(const char* name) {
  if (!std::setlocale(LC_ALL, name)) return false;
  bool comma = std::localeconv()->decimal_point[0] == ',';
  std::setlocale(LC_ALL, "C");
  return comma;
}

inline std::string findCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
    if (isCommaLocale(name)) return name;
  // Where the set-up was skipped, make it in the system's archive as the set-up
  // does: a locale loaded from a private LOCPATH leaves glibc's path list
  // unreachable, which the leak checkers report.
  if (::geteuid() == 0 && std::system("localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1") == 0 &&
      isCommaLocale("de_DE.UTF-8"))
    return "de_DE.UTF-8";
  return "";
}

}  // namespace detail

// The name of an installed locale whose decimal separator is a comma, empty
// where none is installed and none can be made.  Looked for once.
inline const std::string& commaLocale() {
  static const std::string name = detail::findCommaLocale();
  return name;
}

}  // namespace rfsym::testing
