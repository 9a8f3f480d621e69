// The tool's check and show on arbitrary symbol files with arbitrary tables
// beside them.  Neither may crash or throw a logic error; check's JSON must be
// well-formed (UTF-8 included) and say what its text lines say; the exit
// codes must match what the output reports; and a line show or check calls
// dropped must be one the library refuses.
#include <cstdint>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/check.h"
#include "commands/commands.h"
#include "fuzz_support.h"
#include "messages/messages.h"
#include "symfile/symfile.h"

namespace {

using rfsym::fuzz::fail;

// ---- a strict JSON reader ----------------------------------------------------

struct Entry {
  std::string file, severity;
  long line = 0, column = 0;
};

class Json {
 public:
  explicit Json(const std::string& text) : s_(text) {}

  // The findings array: objects of exactly the six keys with values of
  // their kinds, and nothing after it but blanks.
  std::vector<Entry> findings() {
    std::vector<Entry> entries;
    blank();
    expect('[');
    blank();
    if (peek() == ']') {
      ++i_;
    } else {
      for (;;) {
        entries.push_back(object());
        blank();
        if (peek() == ',') {
          ++i_;
          continue;
        }
        expect(']');
        break;
      }
    }
    blank();
    if (i_ != s_.size()) bad("text after the array");
    return entries;
  }

 private:
  [[noreturn]] void bad(const char* what) const {
    fail("check's JSON: %s at byte %zu of\n%s", what, i_, s_.c_str());
  }
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void expect(char c) {
    if (peek() != c) bad("unexpected byte");
    ++i_;
  }
  void blank() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
      ++i_;
  }

  Entry object() {
    Entry e;
    const char* const keys[] = {"file", "line", "column", "severity", "kind", "message"};
    blank();
    expect('{');
    for (int k = 0; k < 6; ++k) {
      blank();
      if (k > 0) {
        expect(',');
        blank();
      }
      if (string() != keys[k]) bad("another key");
      blank();
      expect(':');
      blank();
      if (k == 1 || k == 2) {
        (k == 1 ? e.line : e.column) = integer();
      } else {
        std::string v = string();
        if (k == 0) e.file = v;
        if (k == 3) e.severity = v;
      }
    }
    blank();
    expect('}');
    if (e.severity != "error" && e.severity != "warning" && e.severity != "info")
      bad("a severity of no kind");
    if (e.line < 1 || e.column < 1) bad("a line or column below 1");
    return e;
  }

  long integer() {
    const std::size_t start = i_;
    if (peek() == '-') ++i_;
    if (peek() < '0' || peek() > '9') bad("no number");
    if (peek() == '0' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9')
      bad("a leading zero");
    while (peek() >= '0' && peek() <= '9') ++i_;
    if (i_ - start > 11) bad("a number too long for a line");
    return std::stol(s_.substr(start, i_ - start));
  }

  // A string; escapes are decoded where they stand for ASCII, the rest is
  // held to well-formed UTF-8.
  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) bad("an unterminated string");
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return out;
      }
      if (c < 0x20) bad("a control byte in a string");
      if (c == '\\') {
        ++i_;
        const char e = peek();
        ++i_;
        switch (e) {
          case '"': case '\\': case '/': out += e; break;
          case 'b': case 'f': case 'n': case 'r': case 't': out += '?'; break;
          case 'u': {
            unsigned v = 0;
            for (int k = 0; k < 4; ++k, ++i_) {
              const char h = peek();
              v <<= 4;
              if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
              else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
              else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
              else bad("a bad \\u escape");
            }
            if (v >= 0xD800 && v <= 0xDFFF) bad("a surrogate escape");
            out += v < 0x80 ? static_cast<char>(v) : '?';
            break;
          }
          default: bad("an unknown escape");
        }
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++i_;
        continue;
      }
      // Well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
      const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                            : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
      if (n == 0 || i_ + n > s_.size()) bad("a byte that is not UTF-8");
      unsigned char low = 0x80, high = 0xBF;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
      for (std::size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s_[i_ + k]);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) bad("broken UTF-8");
      }
      out.append(s_, i_, n);
      i_ += n;
    }
  }

  const std::string& s_;
  std::size_t i_ = 0;
};

// ---- running the commands ------------------------------------------------------

struct Run {
  int status = 0;
  std::string out, err;
};

// Whether one of the tool's messages is an error: "rfsym: error: ..." or,
// with a place, "rfsym: FILE:LINE:COLUMN: error: ...".
bool tellsAnError(const std::string& err) {
  static const std::regex kError("^rfsym: ([^\\n]*:[0-9]+:[0-9]+: )?error: ");
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, kError)) return true;
  return false;
}

template <class F>
Run run(F&& command) {
  Run r;
  std::ostringstream out, err;
  try {
    r.status = command(out, err);
  } catch (const rfsym::tool::ToolError& e) {
    r.status = e.exitCode();
    rfsym::tool::message(err, rfsym::tool::Level::Error, e.what());
  } catch (const std::logic_error& e) {
    fail("a logic error escaped: %s", e.what());
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The heading show puts above its list of count dropped lines.
std::string droppedHeading(std::size_t count) {
  return "\n" + std::to_string(count) +
         (count == 1 ? " line of the file did not become a symbol:\n"
                     : " lines of the file did not become symbols:\n");
}

// The reason check gives for a dropped line when the library takes it alone.
constexpr const char* kUnexplained =
    "error: the line does not become a symbol: dropped while reading, although it defines on its own";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rfsym::tool;
  rfsym::resetEngine();
  const std::vector<std::string> fields = rfsym::fuzz::splitFields(data, size);
  const std::string dir = rfsym::fuzz::workFile("model");
  rfsym::fuzz::removeTree(dir);
  if (::mkdir(dir.c_str(), 0700) != 0) fail("mkdir %s", dir.c_str());
  const std::string path = dir + "/model.sym";
  rfsym::fuzz::writeFile(path, fields[0]);
  // The next fields are tables 1 to 4 beside it; an empty field is no file.
  for (std::size_t n = 0; n < 4 && n + 1 < fields.size(); ++n)
    if (!fields[n + 1].empty())
      rfsym::fuzz::writeFile(dir + "/model.fr" + std::to_string(n + 1), fields[n + 1]);
  const std::string options = fields.size() > 5 ? fields[5] : std::string();
  const unsigned o = options.empty() ? 0 : static_cast<unsigned char>(options[0]);
  std::optional<double> frequency;
  if (o & 1) frequency = (o & 2) ? 2.0 : 0.5 * (o >> 4);

  CheckFrequencies frequencies;
  frequencies.at = frequency;
  CheckOptions check{{path}, frequencies, true};
  const Run json = run([&](std::ostream& out, std::ostream& err) { return runCheck(check, out, err); });
  check.json = false;
  const Run text = run([&](std::ostream& out, std::ostream& err) { return runCheck(check, out, err); });
  ShowOptions show{path, frequency, (o & 4) != 0};
  const Run shown = run([&](std::ostream& out, std::ostream& err) { return runShow(show, out, err); });

  // check: the JSON and the text lines tell the same findings, and the exit
  // code is 0 exactly when none is an error or a warning.
  const std::vector<Entry> entries = Json(json.out).findings();
  const std::vector<std::string> lines = linesOf(text.out);
  if (json.status != text.status) fail("check exits %d with JSON, %d with text", json.status, text.status);
  if (entries.size() != lines.size())
    fail("check: %zu JSON findings, %zu text lines", entries.size(), lines.size());
  bool mistakes = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::string prefix = e.file + ":" + std::to_string(e.line) + ":" +
                               std::to_string(e.column) + ": " + e.severity + ": ";
    if (lines[i].compare(0, prefix.size(), prefix) != 0)
      fail("check: text line '%s' is not the JSON finding '%s'", lines[i].c_str(), prefix.c_str());
    mistakes = mistakes || e.severity != "info";
    if (lines[i] == prefix.substr(0, prefix.size() - e.severity.size() - 2) + kUnexplained)
      fail("check calls a line dropped that the library takes: %s", lines[i].c_str());
  }
  if (json.status != (mistakes ? 1 : 0))
    fail("check exits %d, but its findings %s errors or warnings", json.status,
         mistakes ? "hold" : "hold no");

  // show: every definition line became a symbol or is listed as dropped,
  // each dropped one with the library's reason for it, and the exit code is
  // 1 exactly when it lists one or, with --strict, reports an error.
  // show reads as every command does, keeping a line that fails only where
  // it is read: such a line is a symbol.
  int symbols = 0;
  const std::vector<FileLine> fileLines = splitSymbolFile(fields[0]);
  int definitions = 0;
  for (const FileLine& l : fileLines) definitions += l.kind == LineKind::Definition;
  std::vector<DroppedLine> listed;
  {
    const SymbolSet opened = SymbolSet::open(path, ReadMode::Keeping);
    symbols = opened.count();
    listed = explainDroppedLines(opened, fileLines);
  }
  const int dropped = static_cast<int>(listed.size());
  for (const DroppedLine& d : listed)
    if (d.reason.code == 0)
      fail("show calls line %d dropped, which the library takes: %s (%s)", d.line.number,
           d.line.text.c_str(), d.reason.message.c_str());
  if (dropped > 0 && shown.out.find(droppedHeading(listed.size())) == std::string::npos)
    fail("show does not list its %d dropped lines:\n%s", dropped, shown.out.c_str());
  if (symbols + dropped != definitions)
    fail("show: %d symbols and %d dropped lines of %d definition lines\n%s", symbols, dropped,
         definitions, shown.out.c_str());
  const bool strictError = tellsAnError(shown.err);
  const int expected = dropped > 0 || (show.strict && strictError) ? 1 : 0;
  if (shown.status != expected)
    fail("show exits %d with %d dropped lines%s\n%s%s", shown.status, dropped,
         strictError ? " and an error" : "", shown.out.c_str(), shown.err.c_str());
  if (dropped > 0 && json.status == 0) fail("check passes a file of which show drops %d lines", dropped);
  return 0;
}
