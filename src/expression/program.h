// The compiled form of a text: the operations the one-pass parser would
// perform on the operation list, in its order, with every number already
// converted, every function already looked up and every name kept as a
// slice of the text together with the symbol it meant when last resolved.
// Running a program does exactly what parsing the text does, failures and
// warnings included, without reading the text again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace rfsym {
struct Engine;
namespace symbols {
struct Symbol;
}
}  // namespace rfsym

namespace rfsym::expression {

enum OpKind : std::uint8_t {
  kPushNumber,  // appends a number: arg indexes the numbers
  kPushName,    // appends a symbol's value: arg is where its name starts; 7 when none is visible
  kOpen,        // a call or group node and its group node, opening a level: arg is
                // where the level's name (or its plain "(") starts
  kClose,       // ")": the group folded, then built-in arg - 1 (0: plain, kUnknownBuiltin)
  kFail,        // the parser stops here: mark is the code, arg where it stands
};
// After the last operation the outermost level is folded (the end of the text).

inline constexpr std::uint16_t kPlainGroup = 0;
inline constexpr std::uint16_t kUnknownBuiltin = 0xFFFF;

struct Op {
  OpKind kind;
  char mark;  // the mark of the node an append makes
  std::uint16_t arg;
};

// One block holds the epoch of the bound symbols, the numbers, the bound
// symbols (one per kPushName, in their order) and the operations, so that a
// program is one allocation, read front to back, and a symbol that holds
// one stays small.
class Program {
 public:
  Program() = default;
  Program(Program&&) noexcept = default;
  Program& operator=(Program&&) noexcept = default;

  bool empty() const { return !block_; }
  std::size_t bytes() const { return block_ ? blockWords() * sizeof(std::uint64_t) : 0; }

  const double* numbers() const { return reinterpret_cast<const double*>(block_.get() + 1); }
  symbols::Symbol** bound() const {
    return reinterpret_cast<symbols::Symbol**>(block_.get() + 1 + numberCount_);
  }
  const Op* ops() const {
    return reinterpret_cast<const Op*>(block_.get() + 1 + numberCount_ + nameCount_);
  }
  std::size_t nameCount() const { return nameCount_; }
  std::size_t opCount() const { return opCount_; }
  // The largest text length the parser would size its storage for.
  std::size_t textLength() const { return textLength_ & kLengthMask; }
  // Whether a run may give another outcome with the same symbol values: it
  // asks the host for the frequency (FREQ, FREQTAB) or leaves a warning
  // (an unknown function, FREQTAB).
  bool asksHost() const { return (textLength_ & kAsksHost) != 0; }

  // The list state the bound symbols were resolved against (see
  // SymbolList::epoch); a program not bound yet has one no list has.
  std::uint64_t epoch() const { return block_[0]; }
  void setEpoch(std::uint64_t epoch) { block_[0] = epoch; }

 private:
  friend class ProgramBuilder;
  static constexpr std::uint16_t kAsksHost = 0x8000;  // texts are at most 4095 long
  static constexpr std::uint16_t kLengthMask = 0x7FFF;
  std::size_t blockWords() const {
    return 1 + numberCount_ + nameCount_ + (opCount_ * sizeof(Op) + 7) / 8;
  }
  std::unique_ptr<std::uint64_t[]> block_;
  std::uint16_t numberCount_ = 0;
  std::uint16_t nameCount_ = 0;
  std::uint16_t opCount_ = 0;
  std::uint16_t textLength_ = 0;
};

// Compiles a text that is already cut to its window and holds no blanks.
// Every such text compiles: a text the parser refuses gives a program that
// fails where the parser would.  Only memory exhaustion escapes.
Program compileProgram(std::string_view text);

// Runs a program compiled from text (the same bytes, needed only for the
// names of the messages and for resolving names again).  Sets *value to 0
// first; 0 with the value, or 1 with the reason in the last error, exactly
// as computeExpression on the text gives.
int runProgram(Engine& e, Program& program, std::string_view text, double* value);

}  // namespace rfsym::expression
