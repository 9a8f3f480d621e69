// What the last read of a symbol file did, line by line: what kind of line
// each was and, for a definition, whether it became a symbol, was kept
// without a value, or was dropped, and why.  A set keeps the report of its
// last read until it is read again or closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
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

// One line, kept small: a large file has many.  Texts are offsets into the
// report's pool, 0 being the empty text; what only a line with a problem
// has stands in a detail of its own.
struct ReportLine {
  int number = 0;          // 1 for the file's first line
  int offset = -1;         // byte of the line where code arose; -1 when not known
  std::uint32_t name = 0;  // the symbol the line defines, as far as it was read
  std::uint32_t detail = 0;  // 1 + the index of its detail; 0: none
  std::uint16_t code = 0;     // why it was kept or dropped; 0 for a defined line
  std::uint16_t warning = 0;  // a warning its definition left (8, 20, 101 to 109), else 0
  LineKind kind = LineKind::kBlank;
  LineOutcome outcome = LineOutcome::kNone;
};

struct ReportDetail {
  std::uint32_t missing = 0;      // for code 7: the name that was not found
  std::uint32_t message = 0;      // the message of code, the name filled in
  std::uint32_t warningText = 0;  // the table file of 101 to 109, the function of 20
  std::uint32_t reason = 0;       // why the function of a 36 failed
};

class ReadReport {
 public:
  ReadReport() { pool_.push_back('\0'); }

  std::size_t size() const { return lines_.size(); }
  const ReportLine& operator[](std::size_t i) const { return lines_[i]; }
  ReportLine& add() { return lines_.emplace_back(); }
  // The detail of line, made when it has none.
  ReportDetail& detail(ReportLine& line) {
    if (line.detail == 0) {
      details_.emplace_back();
      line.detail = static_cast<std::uint32_t>(details_.size());
    }
    return details_[line.detail - 1];
  }
  const ReportDetail& detail(const ReportLine& line) const {
    static const ReportDetail kNone;
    return line.detail == 0 ? kNone : details_[line.detail - 1];
  }
  // Keeps text in the pool; the offset that text() turns back into it.
  std::uint32_t keep(std::string_view text) {
    if (text.empty()) return 0;
    if (text.size() >= kMaxPool - pool_.size()) throw std::bad_alloc();
    auto at = static_cast<std::uint32_t>(pool_.size());
    pool_.append(text).push_back('\0');
    return at;
  }
  // Valid while the report lives and takes no more text.
  const char* text(std::uint32_t at) const { return pool_.data() + at; }
  void clear() {
    lines_.clear();
    details_.clear();
    pool_.assign(1, '\0');
  }

 private:
  static constexpr std::size_t kMaxPool = UINT32_MAX;  // offsets are 32 bits
  std::vector<ReportLine> lines_;
  std::vector<ReportDetail> details_;
  std::string pool_;  // zero-terminated texts one after another, an empty one first
};

}  // namespace rfsym::symbols
