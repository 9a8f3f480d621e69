// What the last read of a symbol file did, line by line: what kind of line
// each was and, for a definition, whether it became a symbol, was kept
// without a value, or was dropped, and why.  A set keeps the report of its
// last read until it is read again or closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rfsym::symbols {

enum class LineKind : std::uint8_t { kDefinition, kHeader, kComment, kBlank };

enum class LineOutcome : std::uint8_t {
  kNone,     // not a definition
  kDefined,  // became a symbol with its value
  kKept,     // became a symbol without a value (NaN): it failed where it was read
  kDropped,  // became no symbol
};

// One line.  Texts are offsets into the report's pool; 0 is the empty text.
struct ReportLine {
  int number = 0;  // 1 for the file's first line
  LineKind kind = LineKind::kBlank;
  LineOutcome outcome = LineOutcome::kNone;
  int code = 0;     // why it was kept or dropped; 0 for a defined line
  int offset = -1;  // byte of the line where that arose; -1 when not known
  int warning = 0;  // a warning the line's definition left (20, 101 to 109), else 0
  std::uint32_t name = 0;         // the symbol the line defines, as far as it was read
  std::uint32_t missing = 0;      // for code 7: the name that was not found
  std::uint32_t message = 0;      // the message of code, the name filled in
  std::uint32_t warningText = 0;  // the table file of 101 to 109, the function of 20
};

class ReadReport {
 public:
  ReadReport() { pool_.push_back('\0'); }

  std::size_t size() const { return lines_.size(); }
  const ReportLine& operator[](std::size_t i) const { return lines_[i]; }
  ReportLine& add() { return lines_.emplace_back(); }
  // Keeps text in the pool; the offset that text() turns back into it.
  std::uint32_t keep(std::string_view text) {
    if (text.empty()) return 0;
    auto at = static_cast<std::uint32_t>(pool_.size());
    pool_.append(text).push_back('\0');
    return at;
  }
  // Valid while the report lives and takes no more text.
  const char* text(std::uint32_t at) const { return pool_.data() + at; }
  void clear() {
    lines_.clear();
    pool_.assign(1, '\0');
  }

 private:
  std::vector<ReportLine> lines_;
  std::string pool_;  // zero-terminated texts one after another, an empty one first
};

}  // namespace rfsym::symbols
