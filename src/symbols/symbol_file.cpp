// The symbol file: a header line with the five unit codes, then one
// name=expression line per symbol in list order.
#include <charconv>
#include <climits>
#include <string>

#include "engine/codes.h"
#include "engine/engine.h"
#include "engine/limits.h"
#include "platform/textfile.h"
#include "engine/characters.h"
#include "symbols/symbols.h"

namespace rfsym::symbols {

namespace {

// The header's fields hold the unit codes of these positions, in this order.
constexpr int kHeaderOrder[kUnitCount] = {1, 2, 0, 3, 4};
constexpr char kHeaderMark = '>';

// A field read as a decimal integer: an optional sign, then the digits up to
// the first other character; no digits give 0.  A value beyond an int is
// held at the int's limit.
int fieldValue(std::string_view field) {
  bool negative = !field.empty() && field[0] == '-';
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) field.remove_prefix(1);
  unsigned long long magnitude = 0;
  auto read = std::from_chars(field.data(), field.data() + field.size(), magnitude);
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(INT_MAX) + 1 : INT_MAX;
  if (read.ec == std::errc::result_out_of_range || magnitude > limit) magnitude = limit;
  long long v = static_cast<long long>(magnitude);
  return static_cast<int>(negative ? -v : v);
}

// The next run of non-blanks from at on (blanks skipped); at moves past it.
std::string_view nextField(std::string_view line, std::size_t& at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  std::size_t start = at;
  while (at < line.size() && !isBlank(line[at])) ++at;
  return line.substr(start, at - start);
}

// ">" then five fields: each sets its unit code, a missing one leaves -1.
void readHeader(Engine& e, std::string_view line) {
  std::size_t at = 1;
  for (int position : kHeaderOrder) {
    std::string_view field = nextField(line, at);
    e.units[position] = field.empty() ? -1 : fieldValue(field);
  }
}

// Keeps of a line only what reading it can use, so that a line of any
// length costs no more than a definition keeps.  A zero byte ends the line
// (where a C text ends).  A definition loses its blanks before the first
// ";" anyway and keeps at most a name and the "=" before 1,023 characters of
// expression; a header line needs its fields, and one blank between two.
class KeptLine final : public platform::LineSink {
 public:
  void add(std::string_view piece) override {
    for (char c : piece) {
      if (ended_) return;
      take(c);
    }
  }
  // The line without its trailing bytes 0x00 to 0x20; a line cut short
  // keeps them where what was cut off was not all blank.
  std::string_view text() const {
    std::string_view v(kept_);
    if (!cut_)
      while (!v.empty() && static_cast<unsigned char>(v.back()) <= 0x20) v.remove_suffix(1);
    return v;
  }
  // The line's first byte is ">": a header line.
  bool header() const { return header_; }
  void clear() {
    kept_.clear();
    started_ = header_ = comment_ = ended_ = cut_ = false;
  }

 private:
  static constexpr std::size_t kDefinitionKeep = kMaxNameLength + 1 + kMaxExpressionLength + 1;
  static constexpr std::size_t kHeaderKeep = 4096;

  void take(char c) {
    if (c == '\0') {
      ended_ = true;
      return;
    }
    if (!started_) header_ = c == kHeaderMark;
    started_ = true;
    if (header_ ? isBlank(c) && !kept_.empty() && isBlank(kept_.back()) : !comment_ && isBlank(c))
      return;  // a blank the reading would skip or remove anyway
    comment_ = comment_ || c == ';';
    if (kept_.size() < (header_ ? kHeaderKeep : kDefinitionKeep))
      kept_.push_back(c);
    else if (static_cast<unsigned char>(c) > 0x20)
      cut_ = true;
  }

  std::string kept_;
  bool started_ = false;  // the line's first byte was seen
  bool header_ = false;   // it is ">"
  bool comment_ = false;  // a ";" was kept
  bool ended_ = false;    // a zero byte ended it
  bool cut_ = false;      // a byte other than 0x00..0x20 was not kept
};

// A header line sets the unit codes; any other line is appended as a
// definition, and one that does not define is dropped without a trace.
void readLine(Engine& e, std::string_view line, bool header) {
  if (header) {
    readHeader(e, line);
    return;
  }
  if (defineSymbol(e, line, kAppend, Origin::kFileLine) != 0) e.error.set(engine::kOk);
}

void appendNumber(std::string& out, int value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// ">  %1d  %1d  %1d  %1d  %1d" over the positions in header order.
void writeHeader(const Engine& e, std::string& out) {
  out.push_back(kHeaderMark);
  for (int position : kHeaderOrder) {
    out.append("  ");
    appendNumber(out, e.units[position]);
  }
  out.push_back('\n');
}

}  // namespace

bool readSymbolFile(Engine& e, const std::string& fileName) {
  clearSymbolList(e);
  platform::TextLineReader reader(fileName);
  KeptLine line;
  while (reader.isOpen() && reader.next(line)) {
    readLine(e, line.text(), line.header());
    line.clear();
  }
  e.list().current = e.list().first;
  return !reader.failed();
}

// Appends a stored expression as one line.  A comment may hold a line
// feed, a carriage return or a byte 26, which a reader would take for the
// end of the line or of the file; they are written as blanks, so the set
// reads back whole.
namespace {
void appendLine(std::string& text, const std::string& expression) {
  for (char c : expression)
    text.push_back(c == '\n' || c == '\r' || c == '\x1a' ? ' ' : c);
  text.push_back('\n');
}
}  // namespace

platform::SaveResult writeSymbolFile(Engine& e, const std::string& fileName) {
  if (fileName.empty()) return {};
  std::string text;
  writeHeader(e, text);
  for (const Symbol* s = e.list().first; s; s = s->next) {
    if (s->name.empty()) continue;  // not defined yet: nothing to keep
    text.append(s->name).push_back('=');
    appendLine(text, s->expression);
  }
  return platform::writeTextFileAtomic(fileName, text);
}

}  // namespace rfsym::symbols
