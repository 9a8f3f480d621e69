// Text helpers of the tool: numbers in and out without the C locale, blanks
// as the library counts them, and aligned tables.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rfsym::tool {

// The digits the library itself writes a number with.
inline constexpr int kValueDigits = 15;

// A byte the library takes as blank: 32 or less when read as a signed byte,
// so the control characters, the space and every byte from 0x80 up.
inline bool isBlank(char c) { return static_cast<signed char>(c) <= 32; }

// text without its blanks.
std::string removeBlanks(std::string_view text);
// text without its trailing blanks.
std::string trimRight(std::string_view text);
// text without leading and trailing spaces and tabs.
std::string trim(std::string_view text);

// value in the general format with digits significant digits (std::to_chars,
// so "2.5" whatever the locale): "22.86", "1e-12", "nan" (whatever the
// NaN's sign), "-inf".
std::string formatNumber(double value, int digits = kValueDigits);
// The shortest text that reads back as exactly value ("0.30000000000000004",
// "1e-05"); "0" for a negative zero.  value is finite.
std::string exactNumber(double value);
// value with exactly decimals digits after the point.
std::string formatFixed(double value, int decimals);

// The whole of text as a finite decimal number ("+" allowed), or nothing.
std::optional<double> parseNumber(std::string_view text);
// The whole of text as a decimal int, or nothing.
std::optional<int> parseInt(std::string_view text);

// A field for CSV: quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

// text as a JSON string, quotes included.  Well-formed UTF-8 passes as it
// stands; a byte that is no part of it is written as the character of its
// Latin-1 reading, for display.
std::string jsonString(std::string_view text);
// A name (of a file, of a symbol) as a JSON string that gives the name's
// bytes back: a byte that is no part of well-formed UTF-8 is written as
// \udc80 to \udcff, as surrogateescape decoding reads it (Python's
// os.fsencode(json.loads(...)) is the name again).
std::string jsonName(std::string_view name);
// A number as JSON, or null when it is not finite (JSON has no NaN).
std::string jsonNumber(double value, int digits = kValueDigits);
// The fields of a value in every JSON shape the tool writes: "value": N when
// it is a finite number; otherwise "value": null and "reason": why there is
// no number (notComputed when it is given, else "NaN", "+inf" or "-inf").
std::string jsonValueFields(double value, std::string_view notComputed = {},
                            int digits = kValueDigits);
// names as a JSON array of strings.
std::string jsonNames(const std::vector<std::string>& names);
// text for a terminal: control bytes (0x00 to 0x1f, 0x7f), the controls
// U+0080 to U+009F and bytes that are no part of well-formed UTF-8 as
// \xHH, everything else as it stands; with lines, line breaks and tabs
// stand as well (a message with the line it is about and a caret under it).
std::string printable(std::string_view text, bool lines = false);


// A table printed with its columns aligned: numbers to the right, text to the
// left.  The last column is not padded.
class Table {
 public:
  enum class Align { Left, Right };
  void addColumn(std::string heading, Align align);
  void addRow(std::vector<std::string> cells);
  std::size_t rows() const { return rows_.size(); }
  void print(std::ostream& out, std::string_view indent = "") const;

 private:
  struct Column {
    std::string heading;
    Align align;
  };
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace rfsym::tool
