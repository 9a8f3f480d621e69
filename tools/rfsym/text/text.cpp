#include "text/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rfsym::tool {

std::string removeBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!isBlank(c)) out.push_back(c);
  return out;
}

std::string trimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isBlank(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string formatNumber(double value, int digits) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  if (std::isnan(value)) return "nan";  // never "-nan": a NaN's sign means nothing
  std::string text(buffer, r.ptr);
  return text == "-0" ? "0" : text;
}

std::string exactNumber(double value) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, r.ptr);
  return text == "-0" ? "0" : text;
}

std::string formatFixed(double value, int decimals) {
  char buffer[400];  // room for the widest double in fixed notation
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

namespace {

// text without one leading "+", which from_chars does not take; nothing
// when a second sign follows it.
std::optional<std::string_view> withoutPlus(std::string_view text) {
  if (text.empty() || text.front() != '+') return text;
  text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  return text;
}

// The whole of text as a T, or nothing.
template <class T>
std::optional<T> parseWhole(std::string_view signedText) {
  std::optional<std::string_view> unsignedText = withoutPlus(signedText);
  if (!unsignedText || unsignedText->empty()) return std::nullopt;
  const char* end = unsignedText->data() + unsignedText->size();
  T value{};
  auto r = std::from_chars(unsignedText->data(), end, value);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
  std::optional<double> value = parseWhole<double>(text);
  if (value && !std::isfinite(*value)) return std::nullopt;  // "inf" and "nan" are no numbers here
  return value;
}

std::optional<int> parseInt(std::string_view text) { return parseWhole<int>(text); }

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');  // a quote is written twice
    out.push_back(c);
  }
  return out + "\"";
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, 0 where
// none starts there (a stray continuation byte, an overlong form, a
// surrogate, a cut sequence).
std::size_t utf8Length(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || text.size() < length) return 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

void appendEscape(std::string& out, unsigned char u) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out.push_back(kHex[u >> 4]);
  out.push_back(kHex[u & 15]);
}

}  // namespace

namespace {

// text as a JSON string; a byte that is no part of well-formed UTF-8 goes
// to stray(out, byte).
template <class Stray>
std::string jsonText(std::string_view text, Stray stray) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char u = static_cast<unsigned char>(text[i]);
    if (u == '"' || u == '\\') {
      out.push_back('\\');
      out.push_back(text[i++]);
    } else if (u < 0x20 || u == 0x7f) {
      appendEscape(out, u);
      ++i;
    } else if (u < 0x80) {
      out.push_back(text[i++]);
    } else if (std::size_t n = utf8Length(text.substr(i))) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      stray(out, u);
      ++i;
    }
  }
  return out + "\"";
}

}  // namespace

// A stray byte is written as the character of its Latin-1 reading, so the
// output is always valid JSON whatever the file held.
std::string jsonString(std::string_view text) { return jsonText(text, appendEscape); }

// A stray byte is written as the lone surrogate U+DC80 to U+DCFF, the form
// that surrogateescape decoding gives and encoding turns back into the byte.
std::string jsonNumber(double value, int digits) {
  return std::isfinite(value) ? formatNumber(value, digits) : "null";
}

std::string jsonValueFields(double value, std::string_view notComputed, int digits) {
  if (notComputed.empty() && std::isfinite(value)) return "\"value\": " + formatNumber(value, digits);
  std::string why = !notComputed.empty() ? std::string(notComputed)
                    : std::isnan(value)  ? "NaN"
                    : value > 0          ? "+inf"
                                         : "-inf";
  return "\"value\": null, \"reason\": " + jsonString(why);
}

std::string jsonNames(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + jsonName(names[i]);
  return out + "]";
}

std::string jsonName(std::string_view name) {
  return jsonText(name, [](std::string& out, unsigned char u) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\udc";
    out.push_back(kHex[u >> 4]);
    out.push_back(kHex[u & 15]);
  });
}

std::string printable(std::string_view text, bool lines) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char u) {
    out += "\\x";
    out.push_back(kHex[u >> 4]);
    out.push_back(kHex[u & 15]);
  };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char u = static_cast<unsigned char>(text[i]);
    if (u < 0x80) {
      bool kept = lines && (u == '\n' || u == '\t');
      if ((u < 0x20 || u == 0x7f) && !kept) escape(u); else out.push_back(text[i]);
      ++i;
    } else if (std::size_t n = utf8Length(text.substr(i));
               n > 0 && !(u == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0)) {
      out.append(text.substr(i, n));  // all but the controls U+0080 to U+009F
      i += n;
    } else {
      for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k)
        escape(static_cast<unsigned char>(text[i + k]));
      i += std::max<std::size_t>(n, 1);
    }
  }
  return out;
}


// ---- Table -------------------------------------------------------------------

void Table::addColumn(std::string heading, Align align) {
  columns_.push_back(Column{std::move(heading), align});
}

void Table::addRow(std::vector<std::string> cells) {
  cells.resize(columns_.size());
  rows_.push_back(std::move(cells));
}

void Table::print(std::ostream& out, std::string_view indent) const {
  std::vector<std::size_t> width(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    width[c] = columns_[c].heading.size();
    for (const auto& row : rows_) width[c] = std::max(width[c], row[c].size());
  }
  auto line = [&](auto cellOf) {
    std::string text(indent);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const std::string& cell = cellOf(c);
      std::size_t pad = width[c] - cell.size();
      bool last = c + 1 == columns_.size();
      if (c > 0) text += "  ";
      if (columns_[c].align == Align::Right) text.append(pad, ' ');
      text += cell;
      if (columns_[c].align == Align::Left && !last) text.append(pad, ' ');
    }
    text.erase(text.find_last_not_of(' ') + 1);  // an empty last cell leaves no padding
    out << text << '\n';
  };
  line([&](std::size_t c) -> const std::string& { return columns_[c].heading; });
  for (const auto& row : rows_) line([&](std::size_t c) -> const std::string& { return row[c]; });
}

}  // namespace rfsym::tool
