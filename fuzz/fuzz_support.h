// What the fuzz targets share: a scratch directory for the files they write,
// splitting an input into fields, reading a set back through the exports,
// and stopping loudly when a property does not hold.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "language/characters.h"
#include "rfsym.h"

namespace rfsym::fuzz {

// Reports a broken property and aborts, which the fuzzer records as a crash.
[[noreturn]] inline void fail(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("property violated: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

inline void removeTree(const std::string& dir) {
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string p = dir + "/" + n;
      struct stat st {};
      if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        removeTree(p);
      else
        ::unlink(p.c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

// A directory of this process's own under TMPDIR, removed when it exits.
inline const std::string& workDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/rfsym-fuzz.XXXXXX";
    if (!::mkdtemp(pattern.data())) fail("cannot make a scratch directory");
    return pattern;
  }();
  static const bool registered = std::atexit([] { removeTree(workDir()); }) == 0;
  static_cast<void>(registered);
  return dir;
}

inline std::string workFile(const char* name) { return workDir() + "/" + name; }

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) fail("cannot write %s", path.c_str());
}

// The input cut at every separator byte; a C string ends at a zero byte, so
// zero is the natural separator of texts.
inline std::vector<std::string> splitFields(const std::uint8_t* data, std::size_t size,
                                            char separator = '\0') {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == separator)
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  return fields;
}

// Reads the fields of a script one after another; missing ones are empty.
class Script {
 public:
  explicit Script(std::vector<std::string> fields) : fields_(std::move(fields)) {}
  bool done() const { return next_ >= fields_.size(); }
  std::string take() { return done() ? std::string() : fields_[next_++]; }

 private:
  std::vector<std::string> fields_;
  std::size_t next_ = 0;
};

// A double's bits in hexadecimal, for messages that must tell apart values
// that print alike.
inline std::string bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(b));
  return text;
}

// A blank by the language's one rule, the rule the library reads by.
using rfsym::isBlank;

// Reading a line removes its trailing blanks, so a comment loses them on the
// way through a file.
inline std::string withoutTrailingBlanks(std::string s) {
  while (!s.empty() && isBlank(s.back())) s.pop_back();
  return s;
}

// An expression as a save and a reload can keep it: the blanks at its end
// go (a line loses them), and in a ";" comment the bytes that would break the
// line (CR, LF, byte 26) may become blanks or go, so blanks there do not count.
inline std::string comparable(const std::string& expression) {
  std::string s = withoutTrailingBlanks(expression);
  const std::size_t semicolon = s.find(';');
  if (semicolon == std::string::npos) return s;
  std::string out = s.substr(0, semicolon + 1);
  for (std::size_t i = semicolon + 1; i < s.size(); ++i)
    if (s[i] != '\n' && s[i] != '\r' && s[i] != 26 && s[i] != ' ') out += s[i];
  return out;
}

// Whether two doubles hold the same bits (NaN equal to the same NaN).
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct SymbolView {
  std::string name;
  std::string expression;
  double value = 0;
};

// The set as the exports show it.  Symbols with the empty name are left out
// when withEmpty is false, since a saved file does not hold them.
inline std::vector<SymbolView> readSet(int set, bool withEmpty) {
  std::vector<SymbolView> symbols;
  int count = 0;
  if (getSymbolsCount(set, &count) != RFSYM_OK) fail("getSymbolsCount failed on set %d", set);
  std::vector<char> name(600), expression(1100);
  for (int i = 0; i < count; ++i) {
    SymbolView s;
    if (getSymbolName(set, i, name.data(), static_cast<int>(name.size())) != RFSYM_OK ||
        getSymbolExpressionX(set, i, expression.data(),
                             static_cast<unsigned>(expression.size())) != RFSYM_OK ||
        getSymbolValueX(set, i, &s.value) != RFSYM_OK)
      fail("symbol %d of %d cannot be read", i, count);
    s.name = name.data();
    s.expression = expression.data();
    if (withEmpty || !s.name.empty()) symbols.push_back(s);
  }
  return symbols;
}

inline std::vector<int> readUnits(int set) {
  std::vector<int> units(RFSYM_UNIT_COUNT);
  if (getSymbolUnit(set, units.data()) != RFSYM_OK) fail("getSymbolUnit failed");
  return units;
}

// Two readings of a set agree in names, order, expressions (as far as a file
// line can carry them) and values.
inline void expectSameSymbols(const std::vector<SymbolView>& a, const std::vector<SymbolView>& b,
                              const char* what) {
  if (a.size() != b.size()) fail("%s: %zu symbols, then %zu", what, a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name)
      fail("%s: symbol %zu named '%s', then '%s'", what, i, a[i].name.c_str(), b[i].name.c_str());
    if (comparable(a[i].expression) != comparable(b[i].expression))
      fail("%s: symbol '%s' holds '%s', then '%s'", what, a[i].name.c_str(),
           a[i].expression.c_str(), b[i].expression.c_str());
    if (!sameBits(a[i].value, b[i].value))
      fail("%s: symbol '%s' is %.17g, then %.17g", what, a[i].name.c_str(), a[i].value,
           b[i].value);
  }
}

// A status the export may give at all.
inline void expectStatus(int status, std::initializer_list<int> allowed, const char* what) {
  for (int s : allowed)
    if (s == status) return;
  fail("%s returned %d", what, status);
}

}  // namespace rfsym::fuzz
