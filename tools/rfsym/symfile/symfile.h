// The symbol file as the library reads it, line by line, so that the tool can
// tell which lines did not become symbols and why.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"

namespace rfsym::tool {

class ScratchDir;  // io/io.h

// What the reader makes of one line.
enum class LineKind {
  Header,      // ">" first: the unit codes
  Definition,  // handed to the library as name=expression
  Comment,     // begins with ";": read past, and not kept by a save
  Ignored,     // empty
};

// One line as the library's reader sees it: carriage returns dropped, the
// trailing blanks removed, whatever its length.  A last line without a line
// break is a line like any other.
struct FileLine {
  int number = 0;  // 1-based line number in the file
  std::string text;
  LineKind kind = LineKind::Ignored;
  std::size_t offset = 0;  // where the line's bytes start in the file
  std::size_t length = 0;  // its bytes before the line feed, carriage returns included
  bool ended = true;       // a line feed follows
};

// Splits the contents of a symbol file into the reader's lines.
std::vector<FileLine> splitSymbolFile(std::string_view contents);
// Reads path and splits it; throws ToolError when it cannot be read.
std::vector<FileLine> readSymbolFileLines(const std::string& path);

// The name and stored expression the library derives from a definition
// line: blanks before the first ";" removed, the name the leading run of
// letters, digits and underscores.  Empty name when the line has none.
struct ParsedDefinition {
  std::string name;
  std::string expression;
};
ParsedDefinition parseDefinition(std::string_view line);

// A line of the file that did not become a symbol, with the library's reason.
struct DroppedLine {
  FileLine line;
  Problem reason;
};

// For each line, the name of the symbol of set it became, or empty.
std::vector<std::string> symbolOfEachLine(const SymbolSet& set, const std::vector<FileLine>& lines);

// The definition lines that have no symbol in set, which was opened from these lines, in file order.
std::vector<FileLine> findDroppedLines(const SymbolSet& set, const std::vector<FileLine>& lines);

// The dropped lines of set with their reasons, as the library's report of
// its last read gives them, in file order; lines are the file's lines.
std::vector<DroppedLine> explainDroppedLines(const SymbolSet& set, const std::vector<FileLine>& lines);

// A file in dir with the stem of setFile, and links to setFile's frequency
// tables beside it, so that a set read from it reads the same tables.
std::filesystem::path scratchFileFor(const ScratchDir& dir, const std::string& setFile);
// Writes text to file and opens a set from it, keeping the lines that fail
// only where they are read, as the tool reads every file.
SymbolSet openScratchSet(const std::filesystem::path& file, std::string_view text);

}  // namespace rfsym::tool
