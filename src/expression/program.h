// The compiled form of a text: straight-line code over a small register
// file.  Every number is converted and every function looked up once; every
// name is kept as where it stands in the text together with the slot it
// meant when last resolved (see names.h).  The one-walk fold of each level is static (the
// marks of its nodes are known when the text is read), so the code is the
// fold's arithmetic with the walk taken out: one instruction per operator,
// the operands in the fold's order, so that a run gives the same bits.
//
// A run that meets anything but a clean result (a name not visible, a
// division by zero, a call out of range, a failure of the grammar) gives up
// before it has changed anything, and the text is read again by the
// interpreter, which reports the failure exactly as it always does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rfsym {
struct Engine;
}

namespace rfsym::expression {

struct Slot;

// The registers a program may use: its numbers, then one per distinct name,
// then its temporaries.
inline constexpr std::size_t kMaxRegisters = 255;
// The frequencies one run may ask the host for; a text that calls FREQ more
// often is read by the interpreter.
inline constexpr int kMaxHeard = 8;

// Each operator comes in three forms: both operands from registers, or the
// first (A) or the second (B) being the result of the instruction just
// before, which the run also keeps at hand, so that a chain of operators
// does not wait for each result to be written and read back.
enum Opcode : std::uint8_t {
  kAdd, kAddA, kAddB,  // r[d] = r[a] + r[b]
  kSub, kSubA, kSubB,  // r[d] = r[a] - r[b]
  kMul, kMulA, kMulB,  // r[d] = r[a] * r[b]
  kDiv, kDivA, kDivB,  // r[d] = r[a] / r[b]; gives up on a divisor that is 0 or not a number
  kPow, kPowA, kPowB,  // r[d] = r[a] ^ r[b] as the fold raises; gives up where it fails
  kMove, kMoveA,       // r[d] = r[a]
  kCall, kCallA,       // r[d] = built-in (next word: code, first extra register) of r[a], b extras
  kFreq,               // r[d] = the host's frequency, remembered for a run that gives up
  kGiveUp,             // the interpreter takes over
};
// After the last instruction the result is in the program's result register.

struct Instruction {
  Opcode op;
  std::uint8_t d;
  std::uint8_t a;
  std::uint8_t b;
};

// One block holds the epoch of the bound symbols, the numbers, the bound
// symbols (one per distinct name), where each name stands, and the code, so
// that a program is one allocation, read front to back, and a symbol that
// holds one stays small.
class Program {
 public:
  Program() = default;
  Program(Program&&) noexcept = default;
  Program& operator=(Program&&) noexcept = default;

  bool empty() const { return !block_; }
  // Where the block is, for a pass that asks for it ahead of time.
  const void* address() const { return block_.get(); }
  std::size_t bytes() const { return block_ ? blockWords() * sizeof(std::uint64_t) : 0; }

  const double* numbers() const { return reinterpret_cast<const double*>(block_.get() + 1); }
  std::size_t numberCount() const { return numberCount_; }
  Slot** bound() const {
    return reinterpret_cast<Slot**>(block_.get() + 1 + numberCount_);
  }
  // Where each name starts in the text.
  const std::uint16_t* nameOffsets() const {
    return reinterpret_cast<const std::uint16_t*>(block_.get() + 1 + numberCount_ + nameCount_);
  }
  std::size_t nameCount() const { return nameCount_; }
  // Null when the text is always read by the interpreter: it asks the host
  // for more than the frequency, or needs too many registers.
  const Instruction* code() const {
    if ((textLength_ & kStraight) == 0) return nullptr;
    auto* bytes = reinterpret_cast<const unsigned char*>(block_.get()) + codeByte();
    return reinterpret_cast<const Instruction*>(bytes);
  }
  std::size_t codeCount() const { return codeCount_; }
  std::size_t result() const { return result_; }
  // The largest text length the parser would size its storage for.
  std::size_t textLength() const { return textLength_ & kLengthMask; }
  // Whether a run may give another outcome with the same symbol values: it
  // asks the host for the frequency (FREQ, FREQTAB) or leaves a warning
  // (an unknown function, FREQTAB).
  bool asksHost() const { return (textLength_ & kAsksHost) != 0; }

  // The resolver's epoch the bound slots were found at (see
  // Engine::namesEpoch); a program not bound yet has one no list has.
  std::uint64_t epoch() const { return block_[0]; }
  void setEpoch(std::uint64_t epoch) { block_[0] = epoch; }

 private:
  friend class ProgramBuilder;
  static constexpr std::uint16_t kAsksHost = 0x8000;  // texts are at most 4095 long
  static constexpr std::uint16_t kStraight = 0x4000;
  static constexpr std::uint16_t kLengthMask = 0x0FFF;
  // The code follows the name offsets, at the next multiple of four bytes.
  std::size_t codeByte() const {
    std::size_t offsets = (1 + numberCount_ + nameCount_) * sizeof(std::uint64_t);
    return (offsets + nameCount_ * sizeof(std::uint16_t) + 3) & ~std::size_t{3};
  }
  std::size_t blockWords() const {
    return (codeByte() + codeCount_ * sizeof(Instruction) + 7) / 8;
  }
  std::unique_ptr<std::uint64_t[]> block_;
  std::uint8_t numberCount_ = 0;  // with the names and temporaries, fewer than kMaxRegisters
  std::uint8_t nameCount_ = 0;
  std::uint8_t result_ = 0;
  std::uint16_t codeCount_ = 0;
  std::uint16_t textLength_ = 0;
};

// Compiles a text that is already cut to its window and holds no blanks.
// Every such text compiles: a text the parser refuses gives a program that
// gives up where the parser would fail.  Only memory exhaustion escapes.
Program compileProgram(std::string_view text);

// Runs a program compiled from the first textLength() bytes of source (read
// only to resolve names again and by the interpreter when the run gives
// up).  Sets *value to 0 first; 0 with the value, or 1 with the reason in
// the last error, exactly as computeExpression on the text gives.
int runProgram(Engine& e, Program& program, const std::string& source, double* value);

}  // namespace rfsym::expression
