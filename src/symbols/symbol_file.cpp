// The symbol file: a header line with the five unit codes, then one
// name=expression line per symbol in list order.
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "language/limits.h"
#include "platform/textfile.h"
#include "language/characters.h"
#include "language/names.h"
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
    return cut_ ? v : withoutTrailingLineBytes(v);
  }
  // The line's first byte is ">": a header line.
  bool header() const { return header_; }
  // The byte of the line (carriage returns not counted) that became the
  // index-th byte kept; past the end, the byte after the last one kept.
  int original(std::size_t index) const {
    if (kept_.empty()) return 0;
    std::size_t last = kept_.size() - 1;
    std::size_t at = index <= last ? index + skippedBefore(index) : last + skippedBefore(last) + 1;
    return at > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(at);
  }
  void clear() {
    kept_.clear();
    skips_.clear();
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
    if (header_ ? isBlank(c) && !kept_.empty() && isBlank(kept_.back()) : !comment_ && isBlank(c)) {
      skip();
      return;  // a blank the reading would skip or remove anyway
    }
    comment_ = comment_ || c == ';';
    if (kept_.size() < (header_ ? kHeaderKeep : kDefinitionKeep))
      kept_.push_back(c);
    else if (!isTrailingLineByte(c))
      cut_ = true;
  }

  // A byte not kept before the byte that will be kept next.  Runs of them
  // are counted, not stored, so that a line without blanks costs nothing.
  void skip() {
    if (skips_.empty() || skips_.back().keptIndex != kept_.size())
      skips_.push_back({kept_.size(), skips_.empty() ? 0 : skips_.back().skipped});
    ++skips_.back().skipped;
  }
  // The bytes skipped before the index-th kept byte.
  std::size_t skippedBefore(std::size_t index) const {
    std::size_t skipped = 0;
    for (std::size_t lo = 0, hi = skips_.size(); lo < hi;) {  // the last run at or before index
      std::size_t mid = lo + (hi - lo) / 2;
      if (skips_[mid].keptIndex <= index) {
        skipped = skips_[mid].skipped;
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return skipped;
  }

  // From the kept byte keptIndex on, skipped bytes of the line were not kept.
  struct Skips {
    std::size_t keptIndex;
    std::size_t skipped;
  };
  std::string kept_;
  std::vector<Skips> skips_;
  bool started_ = false;  // the line's first byte was seen
  bool header_ = false;   // it is ">"
  bool comment_ = false;  // a ";" was kept
  bool ended_ = false;    // a zero byte ended it
  bool cut_ = false;      // a byte other than 0x00..0x20 was not kept
};

// What a line is, judged on what was kept of it: blanks before a ";" are
// gone already.
LineKind kindOf(std::string_view text, bool header) {
  if (header) return LineKind::kHeader;
  if (text.empty()) return LineKind::kBlank;
  return text.front() == ';' ? LineKind::kComment : LineKind::kDefinition;
}

// The name a definition line gives, as the definition splits it off.
std::string_view nameOf(std::string_view text) {
  return text.substr(0, leadingNameLength(text));
}

// Reads the lines of one file into the working set and writes what each
// did into the working record's report.  A header line sets the unit
// codes; any other line is appended as a definition.  One that does not
// define is dropped, the last error set back to 0.
//
// With the keeping option a line whose evaluation failed is kept with NaN
// and taken out of the name index until the read ends, so that a later
// line that uses it fails with code 7 on its name.  Such a line is tried
// again with the kept symbols it names made visible, one at a time, until
// it defines or fails for a reason of its own; one that then defines is
// kept without a value too.
class FileReader {
 public:
  FileReader(Engine& e, ReadOptions options)
      : e_(e), report_(e.sets.working->report), options_(options) {
    report_.clear();
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  // On every way out the kept symbols are indexed again: the list is whole.
  ~FileReader() {
    try {
      restore();
    } catch (...) {  // no memory for the index: the caller discards the list
    }
  }

  void read(int number, const KeptLine& kept) {
    std::string_view text = kept.text();
    ReportLine& line = report_.add();
    line.number = number;
    line.kind = kindOf(text, kept.header());
    if (line.kind == LineKind::kHeader) {
      readHeader(e_, text);
      return;
    }
    if (line.kind != LineKind::kDefinition) {
      // Read as the definition it is not, so that nothing else changes.
      if (defineSymbol(e_, text, kAppend, Origin::kFileLine) != 0) e_.error.set(engine::kOk);
      return;
    }
    define(line, text, kept);
  }

  // Puts the kept symbols back into the list's name index.
  void restore() {
    SymbolList& l = e_.list();
    while (!kept_.empty()) {
      Symbol* s = kept_.back();
      l.names.insert(s);
      hidden_.erase(s);
      kept_.pop_back();
    }
    noteNamesChanged(e_);
  }

 private:
  void hide(Symbol* s) {
    e_.list().names.erase(s);
    hidden_.insert(s);
    noteNamesChanged(e_);
  }
  void show(Symbol* s) {
    hidden_.erase(s);
    e_.list().names.insert(s);
    noteNamesChanged(e_);
  }

  int tryLine(std::string_view text, Symbol** made, bool* withoutValue) {
    const Origin origin = options_.keepFailing ? Origin::kKeptFileLine : Origin::kFileLine;
    return defineFileLine(e_, text, origin, &hidden_, made, withoutValue);
  }

  // Where the problem just noted stands in the line.
  int offsetOf(std::string_view text, const KeptLine& kept) const {
    int at = e_.error.diag.offset;
    if (at < 0 || static_cast<std::size_t>(at) > text.size()) return -1;
    return kept.original(static_cast<std::size_t>(at));
  }

  void noteFailure(ReportLine& line, int code, std::string_view text, const KeptLine& kept,
                   std::string_view missing) {
    line.code = static_cast<std::uint16_t>(code);
    line.offset = offsetOf(text, kept);
    ReportDetail& detail = report_.detail(line);
    if (code == engine::kUndefined) detail.missing = report_.keep(missing);
    if (code == engine::kFunctionFailed) detail.reason = report_.keep(e_.error.diag.functionReason);
    char message[kMessageLength + 1];
    std::string name(missing);
    engine::composeMessage(code, name.c_str(), message, sizeof message);
    detail.message = report_.keep(message);
  }

  void define(ReportLine& line, std::string_view text, const KeptLine& kept) {
    Symbol* made = nullptr;
    bool withoutValue = false;
    int r = tryLine(text, &made, &withoutValue);
    int firstCode = 0, firstOffset = -1;
    std::string firstMissing;
    shown_.clear();
    while (r != 0 && options_.keepFailing && e_.error.last == engine::kUndefined) {
      Symbol* s = hidden_.find(e_.error.name);
      if (!s) break;
      if (shown_.empty()) {
        firstCode = engine::kUndefined;
        firstOffset = offsetOf(text, kept);
        firstMissing = e_.error.name;
      }
      show(s);
      shown_.push_back(s);
      r = tryLine(text, &made, &withoutValue);
    }
    for (Symbol* s : shown_) hide(s);
    line.name = report_.keep(r == 0 ? std::string_view(made->name) : nameOf(text));
    if (r != 0) {
      line.outcome = LineOutcome::kDropped;
      noteFailure(line, e_.error.last, text, kept, e_.error.name);
      e_.error.set(engine::kOk);
      return;
    }
    if (!withoutValue && shown_.empty()) {
      line.outcome = LineOutcome::kDefined;
      noteWarning(line);
      return;
    }
    line.outcome = LineOutcome::kKept;
    if (shown_.empty()) {
      noteFailure(line, e_.error.last, text, kept, {});
    } else {
      noteFailure(line, firstCode, text, kept, firstMissing);
      line.offset = firstOffset;
    }
    made->value = std::numeric_limits<double>::quiet_NaN();
    kept_.push_back(made);
    hide(made);
    e_.error.set(engine::kOk);
  }

  // A defined line may leave a warning in the last error.
  void noteWarning(ReportLine& line) {
    const int code = e_.error.last;
    if (code == engine::kOk) return;
    line.warning = static_cast<std::uint16_t>(code);
    const engine::Diagnostics& d = e_.error.diag;
    if (code == engine::kUnknownFunction) report_.detail(line).warningText = report_.keep(d.function);
    if (code > engine::kFreqBase) report_.detail(line).warningText = report_.keep(d.file);
  }

  Engine& e_;
  ReadReport& report_;
  ReadOptions options_;
  NameIndex hidden_;            // the kept symbols that are out of the list's index
  std::vector<Symbol*> kept_;   // the same, in the order they were kept
  std::vector<Symbol*> shown_;  // kept symbols a line is being tried with
};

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

bool readSymbolFile(Engine& e, const std::string& fileName, ReadOptions options) {
  clearSymbolList(e);
  FileReader lines(e, options);
  platform::TextLineReader reader(fileName);
  KeptLine line;
  int number = 0;
  while (reader.isOpen() && reader.next(line)) {
    lines.read(number < INT_MAX ? ++number : number, line);
    line.clear();
  }
  lines.restore();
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
