#include "commands/edit.h"

#include "commands/commands.h"
#include "commands/common.h"
#include "messages/messages.h"
#include "explain/explain.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "io/io.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace rfsym::tool {

namespace {

constexpr const char* kLibraryLineEnd = "\r\n";

// text without its trailing bytes 0 to 32, as the file reader trims a line,
// so that what is checked is what a later read gives.
std::string_view trimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// Bytes that only arrange a line (the reader removes them): an edit keeps them.
bool isLayout(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// What the library stores for name=expression;comment when it keeps it all:
// the expression without blanks, the comment as it stands.
std::string storedForm(std::string_view text) {
  std::size_t semicolon = text.find(';');
  std::string bare = removeBlanks(text.substr(0, semicolon));
  std::size_t eq = bare.find('=');
  std::string stored = eq == std::string::npos ? std::string() : bare.substr(eq + 1);
  if (semicolon != std::string_view::npos) stored += text.substr(semicolon);
  return stored;
}

// Puts the symbol back as it was before a definition that was refused.
void undo(const SymbolSet& set, const std::string& name, bool existed, const std::string& before) {
  if (existed)
    set.define(name + "=" + before);
  else
    set.remove(name);
}

// The line old (name=expression, maybe ;comment) with d's expression: what
// stands before the expression stays, and so does the layout after it and,
// unless d gives a new one, the comment.  A comment that stood after
// spaces keeps its column where the new expression leaves room.
std::string rewritten(const std::string& old, const Definition& d) {
  std::size_t eq = old.find('=');
  std::size_t semicolon = old.find(';', eq + 1);
  std::size_t from = eq + 1;
  while (from < old.size() && from < semicolon && isLayout(old[from])) ++from;
  std::size_t to = std::min(semicolon, old.size());
  while (to > from && isLayout(old[to - 1])) --to;
  std::size_t storedSemicolon = d.stored.find(';');
  std::string expression = d.stored.substr(0, storedSemicolon);
  std::string after = old.substr(to);
  if (d.newComment)
    after = (semicolon == std::string::npos ? "" : old.substr(to, semicolon - to)) +
            d.stored.substr(storedSemicolon);
  std::size_t gap = after.find_first_not_of(' ');
  if (gap != std::string::npos && gap > 0 && after[gap] == ';') {
    std::size_t column = to - from + gap;  // where the comment stood, from the expression on
    std::size_t width = column > expression.size() ? column - expression.size() : 1;
    after = std::string(width, ' ') + after.substr(gap);
  }
  return old.substr(0, from) + expression + after;
}

// The header line exactly as the library writes it, from a save of an
// empty set.
std::string libraryHeader(const ScratchDir& scratch) {
  std::string file = (scratch.path() / "header.sym").string();
  SymbolSet empty = SymbolSet::scratch();
  Outcome o = empty.save(file);
  if (!o.ok) throw ToolError("cannot write the scratch file " + file + ": " + describe(o.problem));
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first place where got differs from want, in words; empty when none.
std::string difference(const std::vector<Symbol>& want, const std::vector<Symbol>& got) {
  auto text = [](const Symbol& s) { return s.name + "=" + s.expression; };
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
    if (want[i].name != got[i].name || want[i].expression != got[i].expression)
      return "symbol " + std::to_string(i) + " would be " + text(got[i]) + ", not " + text(want[i]);
  if (got.size() > want.size()) return "it would gain " + text(got[want.size()]);
  if (want.size() > got.size()) return "it would lose " + text(want[got.size()]);
  return {};
}

}  // namespace

Definition defineChecked(const SymbolSet& set, std::string_view definition,
                         const std::optional<double>& frequency, const std::vector<FileLine>& lines) {
  std::string text(trimControls(definition));
  std::size_t eq = text.find('=');
  std::string name = eq == std::string::npos ? "" : removeBlanks(text.substr(0, eq));
  bool existed = !name.empty() && set.has(name);
  std::string before = existed ? set.expression(name) : "";
  bool newComment = text.find(';') != std::string::npos;
  std::size_t oldComment = before.find(';');
  if (existed && !newComment && oldComment != std::string::npos) text += before.substr(oldComment);
  Outcome o = set.define(text);
  if (!o.ok) {
    // A place in another symbol's expression is no place in this text.
    bool here = o.problem.symbol.empty() || o.problem.symbol == name;
    std::string caret = here ? trimRight(caretLines(text, o.problem.offset)) : "";
    throw ToolError("cannot set '" + std::string(definition) + "': " +
                    refusalText(set, name, o.problem, frequency, lines) +
                    (caret.empty() ? "" : "\n" + caret));
  }
  Definition d{name, set.expression(name), newComment, o.value, o.problem};
  std::string wanted = storedForm(text);
  if (d.stored != wanted) {
    undo(set, name, existed, before);
    throw ToolError("cannot set '" + name + "': the library would keep only " +
                    std::to_string(d.stored.size()) + " of its " + std::to_string(wanted.size()) +
                    " characters of expression and comment");
  }
  return d;
}

// ---- SymbolText ------------------------------------------------------------

SymbolText::SymbolText(std::string_view bytes, const SymbolSet& set) : empty_(bytes.empty()) {
  std::vector<FileLine> lines = splitSymbolFile(bytes);
  std::size_t read = 0;  // the bytes the reader's lines take
  for (const FileLine& f : lines) {
    std::string_view body = bytes.substr(f.offset, f.length);
    bool crlf = f.ended && !body.empty() && body.back() == '\r';
    if (crlf) body.remove_suffix(1);
    lines_.push_back({std::string(body), !f.ended ? "" : crlf ? "\r\n" : "\n"});
    read = f.offset + f.length + (f.ended ? 1 : 0);
  }
  tail_ = bytes.substr(read);
  lineEnd_ = kLibraryLineEnd;
  for (const Line& l : lines_)
    if (!l.end.empty()) {
      lineEnd_ = l.end;
      break;
    }
  std::vector<std::string> names = symbolOfEachLine(set, lines);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty()) lineOf_[names[i]] = i;
}

void SymbolText::define(const Definition& d) {
  auto it = lineOf_.find(d.name);
  if (it != lineOf_.end()) {
    Line& line = lines_[it->second];
    line.body = rewritten(line.body, d);
    return;
  }
  for (auto l = lines_.rbegin(); l != lines_.rend(); ++l) {
    if (l->removed) continue;
    if (l->end.empty()) l->end = lineEnd_;  // the unended last line gets its line break
    break;
  }
  lines_.push_back({d.name + "=" + d.stored, lineEnd_});
  lineOf_[d.name] = lines_.size() - 1;
}

void SymbolText::remove(const std::string& name) {
  auto it = lineOf_.find(name);
  if (it == lineOf_.end()) return;
  lines_[it->second].removed = true;
  lineOf_.erase(it);
}

std::string SymbolText::bytes() const {
  std::string all;
  for (const Line& l : lines_)
    if (!l.removed) all += l.body + l.end;
  return all + tail_;
}

std::string editedBytes(const SymbolText& text, const ScratchDir& scratch) {
  return text.startsEmpty() ? libraryHeader(scratch) + text.bytes() : text.bytes();
}

void requireReadsAs(std::string_view bytes, const SymbolSet& set, const std::string& path,
                    const ScratchDir& scratch, bool force, std::ostream& err) {
  SymbolSet back = openScratchSet(scratchFileFor(scratch, path), bytes);
  std::string what = difference(set.symbols(), back.symbols());
  if (what.empty()) return;
  if (!force)
    throw ToolError("'" + path + "': after the change the file would read as another set (" +
                    what + "); nothing was saved (--force saves it all the same)");
  message(err, Level::Warning, "'" + printable(path) + "': the file now reads as another set (" + what + ")");
}

}  // namespace rfsym::tool
