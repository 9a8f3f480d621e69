// Frequency files: their names, their text format and the per-set cache.
#include <charconv>
#include <string>

#include "language/number.h"
#include "frequency/freq_tables.h"
#include "frequency/frequency.h"
#include "engine/engine.h"
#include "platform/textfile.h"

namespace rfsym::frequency {

namespace {

// Space, tab and line feed separate tokens; every other byte is part of one.
inline bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The state of one read: the pending row is the tail of t.values from
// rowStart on, so a row costs no allocation of its own.
struct RowReader {
  FreqTable& t;
  std::size_t rowStart = 0;  // where the pending row begins in t.values
  double previous = -1.0;    // the frequency of the row before

  int token(const char* first, const char* last);
  int endRow();
  int line(std::string_view text);
  int finish() const;
};

// A token is its longest leading number; a row's first token is its
// frequency, checked as soon as it ends.
int RowReader::token(const char* first, const char* last) {
  double v = 0.0;
  parseLeadingNumber(first, last, true, v);
  if (t.values.size() == rowStart) {
    if (!(v >= 0.0)) return kNegativeFrequency;
    if (!(v > previous)) return kNonIncreasing;
    previous = v;
  }
  t.values.push_back(v);
  return kTableReady;
}

// A line end: a line with tokens is a row, and the first row fixes the
// width that every later row must have.
int RowReader::endRow() {
  std::size_t count = t.values.size() - rowStart;
  if (count == 0) return kTableReady;  // blank line
  if (t.width == 0)
    t.width = count;
  else if (count != t.width)
    return kBadFormat;
  rowStart = t.values.size();
  ++t.rows;
  return kTableReady;
}

// One line: its tokens, then its end.  Tokens are taken straight from the
// text, so a token of any length is read whole.
int RowReader::line(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (isSeparator(*p)) {
      ++p;
      continue;
    }
    const char* q = p;
    while (q < end && !isSeparator(*q)) ++q;
    if (int code = token(p, q)) return code;
    p = q;
  }
  return endRow();
}

// The end of the text: a table needs a row with at least one value column.
int RowReader::finish() const {
  return t.hasRows() && t.width >= 2 ? kTableReady : kEmptyFile;
}

// The failed read leaves no partial table behind.
int dropRows(FreqTable& t, int code) {
  t.clearRows();
  return code;
}

}  // namespace

// ---- The cache --------------------------------------------------------------

FreqTable* findFreqTable(Engine& e, int n) { return n < 0 ? nullptr : e.cache().find(n); }

void addFreqTable(Engine& e, int n) {
  if (n >= 0 && !e.cache().find(n)) e.cache().append(n);
}

void clearFreqTables(Engine& e) { e.cache().clear(); }

// ---- The file name ----------------------------------------------------------

// The set's file name without its extension, then ".fr" and n.  Only a
// period after the last directory separator (slash, backslash) or drive
// colon starts an extension.
std::string freqFileName(Engine& e, int n) {
  const std::string& set = e.fileName();
  std::size_t mark = set.find_last_of(".\\:/");
  std::string name = set.substr(0, mark != std::string::npos && set[mark] == '.' ? mark : set.size());
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  name += ".fr";
  name.append(digits, ec == std::errc() ? end : digits);
  return name;
}

// ---- Reading ----------------------------------------------------------------

// A table in memory is never read again; an empty record is read at every
// call, so a file put right takes effect at once.  The file is read a line
// at a time: a table costs its rows and its longest line.  A file that
// cannot be opened or read to its end (no regular file, a read error) is
// one that is not there.  The first failure in reading order decides the
// code; the last row needs no line end.
int readFreqFile(Engine& e, int n) {
  FreqTable* t = findFreqTable(e, n);
  if (!t) return kNoStructure;
  if (t->hasRows()) return kTableReady;
  t->clearRows();
  platform::TextLineReader reader(freqFileName(e, n));
  if (!reader.isOpen()) return kNoFile;
  RowReader r{*t};
  std::string line;
  while (reader.next(line))
    if (int code = r.line(line)) return dropRows(*t, code);
  if (reader.failed()) return dropRows(*t, kNoFile);
  return r.finish();
}

}  // namespace rfsym::frequency
