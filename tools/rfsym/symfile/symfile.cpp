#include "symfile/symfile.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>

#include "io/io.h"
#include "language/characters.h"
#include "rfsym.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace rfsym::tool {

namespace {

constexpr std::size_t kMaxName = RFSYM_MAX_NAME_LENGTH;
constexpr std::size_t kMaxExpression = RFSYM_MAX_EXPRESSION_LENGTH;
constexpr char kEndOfFile = 26;  // Ctrl-Z ends a text file

// What the reader does with a line once its trailing blanks are gone.
LineKind classify(const std::string& text) {
  std::string bare = removeBlanks(text);
  if (bare.empty()) return LineKind::Ignored;
  if (bare.front() == ';') return LineKind::Comment;  // the library drops it silently, by design
  return text.front() == '>' ? LineKind::Header : LineKind::Definition;
}

// Appends one reader line, without the trailing bytes the library's reader
// drops (not the language's blanks: a comment keeps its bytes from 0x80 up).
void emit(std::vector<FileLine>& lines, int number, std::string_view raw, bool ended,
          std::size_t offset, std::size_t length) {
  std::string text(withoutTrailingLineBytes(raw));
  LineKind kind = classify(text);
  lines.push_back(FileLine{number, std::move(text), kind, offset, length, ended});
}

// A line that may have become a symbol.
bool isCandidate(const FileLine& line) { return line.kind == LineKind::Definition; }

// Whether line i of the file became symbol k, matched in file order.  A name
// that comes again later must match the stored expression too, so that the
// dropped one of two lines with one name is the one reported.
std::vector<bool> markKept(const SymbolSet& set, const std::vector<FileLine>& lines) {
  std::vector<Symbol> symbols = set.symbols();
  std::vector<ParsedDefinition> parsed(lines.size());
  std::unordered_map<std::string, int> later;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isCandidate(lines[i])) continue;
    parsed[i] = parseDefinition(lines[i].text);
    ++later[parsed[i].name];
  }
  std::vector<bool> kept(lines.size(), false);
  std::size_t k = 0;
  for (std::size_t i = 0; i < lines.size() && k < symbols.size(); ++i) {
    if (!isCandidate(lines[i])) continue;
    const ParsedDefinition& d = parsed[i];
    bool again = --later[d.name] > 0;
    if (d.name.empty() || symbols[k].name != d.name) continue;
    if (again && symbols[k].expression != d.expression) continue;
    kept[i] = true;
    ++k;
  }
  return kept;
}

}  // namespace

std::vector<FileLine> splitSymbolFile(std::string_view contents) {
  std::vector<FileLine> lines;
  std::string raw;
  int number = 1;
  std::size_t start = 0, at = 0;
  for (; at < contents.size(); ++at) {
    char c = contents[at];
    if (c == kEndOfFile) break;
    if (c == '\r') continue;  // text mode drops every carriage return
    if (c == '\n') {
      emit(lines, number++, raw, true, start, at - start);
      raw.clear();
      start = at + 1;
    } else {
      raw.push_back(c);
    }
  }
  // the reader reads an unended last line too
  if (!raw.empty()) emit(lines, number, raw, false, start, at - start);
  return lines;
}

std::vector<FileLine> readSymbolFileLines(const std::string& path) {
  return splitSymbolFile(readWholeFile(path));
}

ParsedDefinition parseDefinition(std::string_view line) {
  std::size_t semicolon = line.find(';');
  std::string text = removeBlanks(line.substr(0, semicolon));
  if (semicolon != std::string_view::npos) text += line.substr(semicolon);
  std::size_t n = 0;
  while (n < text.size() && isNameCharacter(text[n])) ++n;
  ParsedDefinition d;
  bool valid = n > 0 && n <= kMaxName && isLetter(text[0]) && n + 1 < text.size() && text[n] == '=';
  if (!valid) return d;  // the library refuses it, whatever it is
  d.name = text.substr(0, n);
  d.expression = text.substr(n + 1, kMaxExpression);
  return d;
}

std::vector<std::string> symbolOfEachLine(const SymbolSet& set, const std::vector<FileLine>& lines) {
  std::vector<bool> kept = markKept(set, lines);
  std::vector<std::string> names(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (kept[i]) names[i] = parseDefinition(lines[i].text).name;
  return names;
}

std::vector<FileLine> findDroppedLines(const SymbolSet& set, const std::vector<FileLine>& lines) {
  std::vector<bool> kept = markKept(set, lines);
  std::vector<FileLine> dropped;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isCandidate(lines[i]) && !kept[i]) dropped.push_back(lines[i]);
  return dropped;
}

std::vector<DroppedLine> explainDroppedLines(const SymbolSet& set, const std::vector<FileLine>& lines) {
  std::vector<DroppedLine> dropped;
  std::size_t at = 0;  // both run in file order
  for (const ReadLine& r : set.readReport()) {
    if (!r.dropped()) continue;
    while (at < lines.size() && lines[at].number < r.line) ++at;
    FileLine line;
    if (at < lines.size() && lines[at].number == r.line)
      line = lines[at];
    else
      line.number = r.line;  // the file changed since it was read
    dropped.push_back({std::move(line), r.problem});
  }
  return dropped;
}

fs::path scratchFileFor(const ScratchDir& dir, const std::string& setFile) {
  fs::path original(setFile);
  std::string stem = original.stem().string();
  fs::path folder = original.has_parent_path() ? original.parent_path() : fs::path(".");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string file = entry.path().filename().string();
    if (file.rfind(stem + ".fr", 0) != 0) continue;
    std::error_code linkError;  // a table that cannot be linked only warns later
    fs::create_symlink(fs::absolute(entry.path()), dir.path() / file, linkError);
  }
  return dir.path() / (stem + ".sym");
}

SymbolSet openScratchSet(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw ToolError("cannot write the scratch file " + file.string());
  return SymbolSet::open(file.string(), ReadMode::Keeping);
}

}  // namespace rfsym::tool
