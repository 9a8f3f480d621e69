#include "symfile.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/characters.h"
#include "files.h"
#include "rfsym.h"
#include "scratch.h"
#include "text.h"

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

// The reason the library gives for line on top of the symbols of scratch.
Problem reasonFor(const SymbolSet& scratch, const FileLine& line) {
  Outcome o = scratch.probe(line.text);
  if (!o.ok) return o.problem;
  return toolProblem("dropped while reading, although it defines on its own");
}

// The dropped lines, explained in one pass.  A dropped line is defined
// again on top of exactly the kept lines before it, and one scratch set of
// all kept lines serves for that: a name the line takes from a later kept
// line is undefined in the shorter set, and it is undefined in the whole
// set too once it is renamed, for the probe, to a name of the same length
// that no symbol has; the reason then names the original again.  Only a
// later name inside a run that begins with a digit (which the library may
// read as part of a number) sends a line to a scratch set of the kept
// lines before it.
class Explainer {
 public:
  Explainer(const std::string& path, const std::vector<FileLine>& lines,
            const std::vector<bool>& kept)
      : path_(path), lines_(lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!kept[i]) continue;
      position_.emplace(parseDefinition(lines[i].text).name, keptLines_.size());
      keptLines_.push_back(i);
    }
  }

  Problem explain(std::size_t line, std::size_t keptBefore) {
    const FileLine& l = lines_[line];
    std::size_t semicolon = l.text.find(';');
    std::string bare = removeBlanks(std::string_view(l.text).substr(0, semicolon));
    Later later = laterNames(bare, keptBefore);
    if (later.spans.empty() && !later.unsure) return probe(all_, keptLines_.size(), l);
    if (!later.unsure) {
      Renamed r = rename(bare, later.spans);
      if (r.complete) {
        FileLine stand{l.number, r.text, l.kind};
        if (semicolon != std::string::npos) stand.text += l.text.substr(semicolon);
        Problem p = probe(all_, keptLines_.size(), stand);
        for (const auto& [standIn, original] : r.originals)
          replaceAll(p.message, "'" + standIn + "'", "'" + original + "'");
        return p;
      }
    }
    if (prefixCount_ != keptBefore) prefix_.reset();
    prefixCount_ = keptBefore;
    return probe(prefix_, keptBefore, l);
  }

 private:
  struct Span {
    std::size_t at;
    std::size_t length;
  };
  struct Later {
    std::vector<Span> spans;  // runs that name a kept symbol from keptBefore on
    bool unsure = false;      // such a name inside a run that begins with a digit
  };
  struct Renamed {
    std::string text;
    std::vector<std::pair<std::string, std::string>> originals;  // stand-in, original
    bool complete = true;
  };

  bool isLater(std::string_view name, std::size_t keptBefore) const {
    auto it = position_.find(std::string(name));
    return it != position_.end() && it->second >= keptBefore;
  }

  // The runs of name characters in bare (the line's name among them) that
  // name a later kept symbol.
  Later laterNames(const std::string& bare, std::size_t keptBefore) const {
    Later later;
    for (std::size_t i = 0; i < bare.size();) {
      std::size_t end = i;
      while (end < bare.size() && isNameCharacter(bare[end])) ++end;
      if (end == i) {
        ++i;
        continue;
      }
      std::size_t from = i;
      while (from < end && !isLetter(bare[from])) ++from;
      std::string_view run(bare.data() + from, end - from);
      if (from < end && isLater(run, keptBefore)) {
        if (from == i)
          later.spans.push_back({i, end - i});
        else
          later.unsure = true;
      }
      i = end;
    }
    return later;
  }

  // bare with each span renamed to a stand-in of the same length that is
  // no symbol's name and no other run of the line.
  Renamed rename(const std::string& bare, const std::vector<Span>& spans) const {
    Renamed r;
    r.text = bare;
    std::unordered_map<std::string, std::string> chosen;
    for (const Span& s : spans) {
      std::string original = bare.substr(s.at, s.length);
      auto it = chosen.find(original);
      if (it == chosen.end()) {
        std::string standIn = standInFor(original.size(), bare, chosen);
        if (standIn.empty()) return Renamed{{}, {}, false};
        it = chosen.emplace(original, standIn).first;
        r.originals.emplace_back(standIn, original);
      }
      r.text.replace(s.at, s.length, it->second);
    }
    return r;
  }

  // Q, Q_, Q__1 and the like, of length characters: no built-in function
  // begins with Q.  Empty when none is free, or the name is too long for a
  // message to show it whole.
  std::string standInFor(std::size_t length, const std::string& bare,
                         const std::unordered_map<std::string, std::string>& chosen) const {
    constexpr std::size_t kLongest = 64;
    constexpr const char* kLetters = "QXZJKVWY";
    if (length == 0 || length > kLongest) return {};
    for (int n = 0; n < 100; ++n) {
      std::string name(length, '_');
      std::string digits = std::to_string(n);
      if (length == 1 && n < 8)
        name[0] = kLetters[n];
      else if (length > digits.size())
        name = "Q" + std::string(length - 1 - digits.size(), '_') + digits;
      else
        return {};
      bool taken = position_.count(name) > 0 || bare.find(name) != std::string::npos;
      for (const auto& c : chosen) taken = taken || c.second == name;
      if (!taken) return name;
    }
    return {};
  }

  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }

  // The library's answer for line on a scratch set of the first count kept
  // lines, opened when there is none.
  Problem probe(std::optional<SymbolSet>& set, std::size_t count, const FileLine& line) {
    if (!set) set.emplace(openScratch(count));
    Problem p = reasonFor(*set, line);
    if (p.code == 0) set.reset();  // the line became a symbol: no longer the same set
    return p;
  }

  // A scratch set of the first count kept lines, beside the set's tables.
  SymbolSet openScratch(std::size_t count) {
    if (!dir_) {
      dir_ = std::make_unique<ScratchDir>();
      file_ = scratchFileFor(*dir_, path_);
    }
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += lines_[keptLines_[k]].text + "\n";
    return openScratchSet(file_, text);
  }

  const std::string& path_;
  const std::vector<FileLine>& lines_;
  std::vector<std::size_t> keptLines_;                     // file index of each kept line
  std::unordered_map<std::string, std::size_t> position_;  // kept name -> its place
  std::unique_ptr<ScratchDir> dir_;
  fs::path file_;
  std::optional<SymbolSet> all_;
  std::optional<SymbolSet> prefix_;
  std::size_t prefixCount_ = 0;
};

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

std::vector<DroppedLine> explainDroppedLines(const SymbolSet& set, const std::string& path,
                                             const std::vector<FileLine>& lines) {
  std::vector<bool> kept = markKept(set, lines);
  std::vector<DroppedLine> dropped;
  std::optional<Explainer> explainer;  // only when a line needs it
  std::size_t keptBefore = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isCandidate(lines[i])) continue;
    if (kept[i]) {
      ++keptBefore;
      continue;
    }
    if (!explainer) explainer.emplace(path, lines, kept);
    dropped.push_back({lines[i], explainer->explain(i, keptBefore)});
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
  return SymbolSet::open(file.string());
}

}  // namespace rfsym::tool
