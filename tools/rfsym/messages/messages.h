// The one way the tool writes a message on stderr, as compilers and linters
// write theirs:
//   rfsym: FILE:LINE:COLUMN: error: MESSAGE   where a place in a file is known
//   rfsym: error: MESSAGE                     where none is
// with "warning:" and "note:" in the same place.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace rfsym::tool {

enum class Level { Error, Warning, Note };

// A place in a file; line 0 is none.  Lines and columns count from 1.
struct Place {
  std::string file;
  int line = 0;
  int column = 1;
};

// How messages are written from now on: quiet leaves the errors alone (the
// answer on stdout stays); colour marks the level with terminal colours.
void setMessageStyle(bool quiet, bool colour);
// Whether messages other than errors are held back (--quiet).
bool messagesQuiet();
// Whether colour suits the stream on fd: a terminal, NO_COLOR unset or
// empty, and TERM other than "dumb".
bool colourSuits(int fd);

// The first line of a message, without its line break: "rfsym: " and then
// the place (if any), the level and text.  No colour.
std::string messageLine(Level level, std::string_view text, const Place& place = {});
// Writes the message, and after it detail (lines of their own, such as a
// line of text with a caret under a place), unless quiet holds it back.
// True when it was written.
bool message(std::ostream& err, Level level, std::string_view text, const Place& place = {},
             std::string_view detail = {});

}  // namespace rfsym::tool
