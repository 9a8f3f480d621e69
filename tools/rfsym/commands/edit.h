// Changes to a symbol file made on its text: each change is checked through
// the library first, then only the line it concerns is rewritten, added or
// taken out, and every other byte of the file stays as it was.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "session/session.h"
#include "symfile/symfile.h"

namespace rfsym::tool {

class ScratchDir;  // io/io.h

// A definition the library accepted, and what it stores for it.
struct Definition {
  std::string name;
  std::string stored;        // the stored expression, a ";" comment included
  bool newComment = false;   // the definition gave a comment of its own
  double value = 0.0;
  Problem warning;           // left by the library after the success
};

// Defines NAME=EXPR in set.  A redefinition without a comment keeps the
// symbol's comment.  Throws ToolError, the set as it was, when the library
// refuses, or when it would keep less than was given (a definition longer
// than the library stores).
// frequency and lines (the set's file) serve the words of a refusal.
Definition defineChecked(const SymbolSet& set, std::string_view definition,
                         const std::optional<double>& frequency, const std::vector<FileLine>& lines);

// The text of a symbol file, line by line and byte for byte, with the
// symbol each line became.
class SymbolText {
 public:
  // bytes: the file as read; set: the set opened from it.
  SymbolText(std::string_view bytes, const SymbolSet& set);

  // The definition's line reads name=stored from now on: the symbol's own
  // line, with its layout and, unless a new one is given, its comment; a
  // new symbol gets a new line at the end.
  void define(const Definition& d);
  // Takes the symbol's line out.
  void remove(const std::string& name);
  // Whether the file had no bytes: its text then starts with the header
  // line that the library writes.
  bool startsEmpty() const { return empty_; }
  // The lines as they stand now.
  std::string bytes() const;

 private:
  struct Line {
    std::string body;  // without its line end
    std::string end;   // "\r\n", "\n", or "" for an unended last line
    bool removed = false;
  };

  std::vector<Line> lines_;
  std::string tail_;      // what makes no line: from a byte 26 on, or carriage returns
  std::string lineEnd_;   // the file's own, for new lines
  std::unordered_map<std::string, std::size_t> lineOf_;  // symbol name -> its line
  bool empty_ = false;
};

// The bytes the edited file gets: text, after the library's header line
// when the file started empty.
std::string editedBytes(const SymbolText& text, const ScratchDir& scratch);

// Reads bytes through the library, as the file at path would be read, and
// throws ToolError unless they give the symbols of set, names and stored
// expressions in order.  With force the difference is only a warning on err.
void requireReadsAs(std::string_view bytes, const SymbolSet& set, const std::string& path,
                    const ScratchDir& scratch, bool force, std::ostream& err);

}  // namespace rfsym::tool
