#include "messages/messages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "text/text.h"

namespace rfsym::tool {

namespace {

bool quietMessages = false;
bool colourMessages = false;

const char* levelWord(Level level) {
  switch (level) {
    case Level::Error: return "error";
    case Level::Warning: return "warning";
    case Level::Note: return "note";
  }
  return "error";
}

// Bold red, bold magenta and bold cyan, as compilers mark them.
const char* levelColour(Level level) {
  switch (level) {
    case Level::Error: return "\033[1;31m";
    case Level::Warning: return "\033[1;35m";
    case Level::Note: return "\033[1;36m";
  }
  return "";
}

std::string placeText(const Place& place) {
  if (place.line <= 0) return {};
  return printable(place.file) + ":" + std::to_string(place.line) + ":" +
         std::to_string(place.column > 0 ? place.column : 1) + ": ";
}

}  // namespace

void setMessageStyle(bool quiet, bool colour) {
  quietMessages = quiet;
  colourMessages = colour;
}

bool messagesQuiet() { return quietMessages; }

bool colourSuits(int fd) {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && noColour[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(fd) == 1;
}

std::string messageLine(Level level, std::string_view text, const Place& place) {
  return "rfsym: " + placeText(place) + levelWord(level) + ": " + std::string(text);
}

bool message(std::ostream& err, Level level, std::string_view text, const Place& place,
             std::string_view detail) {
  if (quietMessages && level != Level::Error) return false;
  err << "rfsym: " << placeText(place);
  if (colourMessages)
    err << levelColour(level) << levelWord(level) << ":\033[0m ";
  else
    err << levelWord(level) << ": ";
  err << text << '\n' << detail;
  return true;
}

}  // namespace rfsym::tool
