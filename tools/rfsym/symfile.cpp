#include "symfile.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>

#include "text.h"

namespace fs = std::filesystem;

namespace rfsym::tool {

namespace {

constexpr std::size_t kMaxName = 511;
constexpr std::size_t kMaxExpression = 1023;
constexpr char kEndOfFile = 26;  // Ctrl-Z ends a text file

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the reader does with a line once its trailing blanks are gone.
LineKind classify(const std::string& text) {
  std::string bare = removeBlanks(text);
  if (bare.empty()) return LineKind::Ignored;
  if (bare.front() == ';') return LineKind::Comment;  // the library drops it silently, by design
  return text.front() == '>' ? LineKind::Header : LineKind::Definition;
}

// Appends one reader line.
void emit(std::vector<FileLine>& lines, int number, std::string_view raw) {
  std::string text = trimRight(raw);
  lines.push_back(FileLine{number, text, classify(text)});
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

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "rfsym-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw ToolError("cannot create a temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The scratch file's name and links to the set's frequency files beside it,
// so that FREQTAB reads the same tables as for the real file.
fs::path prepareScratch(const TempDir& dir, const std::string& setFile) {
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

// Opens a scratch set from the given definition lines.
SymbolSet openScratch(const fs::path& file, const std::string& lines) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << lines;
  out.close();
  if (!out) throw ToolError("cannot write the scratch file " + file.string());
  return SymbolSet::open(file.string());
}

// The reason the library gives for line on top of the symbols of scratch.
Problem reasonFor(const SymbolSet& scratch, const FileLine& line) {
  Outcome o = scratch.probe(line.text);
  if (!o.ok) return o.problem;
  return toolProblem("dropped while reading, although it defines on its own");
}

}  // namespace

std::vector<FileLine> splitSymbolFile(std::string_view contents) {
  std::vector<FileLine> lines;
  std::string raw;
  int number = 1;
  for (char c : contents) {
    if (c == kEndOfFile) break;
    if (c == '\r') continue;  // text mode drops every carriage return
    if (c == '\n') {
      emit(lines, number++, raw);
      raw.clear();
    } else {
      raw.push_back(c);
    }
  }
  if (!raw.empty()) emit(lines, number, raw);  // the reader reads an unended last line too
  return lines;
}

std::vector<FileLine> readSymbolFileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read '" + path + "'");
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ToolError("cannot read '" + path + "'");
  return splitSymbolFile(contents);
}

ParsedDefinition parseDefinition(std::string_view line) {
  std::size_t semicolon = line.find(';');
  std::string text = removeBlanks(line.substr(0, semicolon));
  if (semicolon != std::string_view::npos) text += line.substr(semicolon);
  std::size_t n = 0;
  while (n < text.size() && isNameChar(text[n])) ++n;
  ParsedDefinition d;
  bool valid = n > 0 && n <= kMaxName && isLetter(text[0]) && n + 1 < text.size() && text[n] == '=';
  if (!valid) return d;  // the library refuses it, whatever it is
  d.name = text.substr(0, n);
  d.expression = text.substr(n + 1, kMaxExpression);
  return d;
}

std::vector<FileLine> findDroppedLines(const SymbolSet& set, const std::vector<FileLine>& lines) {
  std::vector<bool> kept = markKept(set, lines);
  std::vector<FileLine> dropped;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isCandidate(lines[i]) && !kept[i]) dropped.push_back(lines[i]);
  return dropped;
}

std::vector<DroppedLine> explainDroppedLines(const SymbolSet& set, const std::string& path,
                                             const std::vector<FileLine>& lines) {
  std::vector<bool> kept = markKept(set, lines);
  std::vector<DroppedLine> dropped;
  std::unique_ptr<TempDir> dir;
  fs::path scratchFile;
  std::optional<SymbolSet> scratch;  // holds the kept lines so far; reopened when they grow
  std::string prefix;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FileLine& line = lines[i];
    if (!isCandidate(line)) continue;
    if (kept[i]) {
      prefix += line.text + "\n";
      scratch.reset();
    } else {
      if (!dir) {
        dir = std::make_unique<TempDir>();
        scratchFile = prepareScratch(*dir, path);
      }
      if (!scratch) scratch.emplace(openScratch(scratchFile, prefix));
      int before = scratch->count();
      dropped.push_back({line, reasonFor(*scratch, line)});
      if (scratch->count() != before) scratch.reset();  // the stand-in stayed: start afresh

    }
  }
  return dropped;
}

}  // namespace rfsym::tool
