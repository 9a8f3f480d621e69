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

class HostFunctions;

struct Slot;

// The registers a program may use: its numbers, then one per distinct name,
// then its temporaries.
inline constexpr std::size_t kMaxRegisters = 255;
// The frequencies one run may ask the host for; a text that calls FREQ more
// often is read by the interpreter.
inline constexpr int kMaxHeard = 8;

// Each operator comes in up to three forms: both operands from registers,
// or the first (A) or the second (B) being the result of the instruction
// just before, which the run also keeps at hand, so that a chain of
// operators does not wait for each result to be written and read back.
// The list of opcodes is opcodes.def.
#define RFSYM_FORMS_1(name)
#define RFSYM_FORMS_2(name) k##name##A,
#define RFSYM_FORMS_3(name) k##name##A, k##name##B,
#define RFSYM_OPCODE(name, forms, words, sign) k##name, RFSYM_FORMS_##forms(name)
enum Opcode : std::uint8_t {
#include "expression/opcodes.def"
};
#undef RFSYM_FORMS_1
#undef RFSYM_FORMS_2
#undef RFSYM_FORMS_3
// The opcodes of every form.
inline constexpr std::size_t kOpcodeCount = 0
#define RFSYM_OPCODE(name, forms, words, sign) + (forms)
#include "expression/opcodes.def"
    ;

// What the list says of an opcode of any form.
struct OpcodeInfo {
  const char* name;  // of the form: "Add", "AddA", "AddB"
  Opcode base;       // the form with its operands from registers
  std::uint8_t forms;
  std::uint8_t words;
  const char* sign;  // the printer's infix sign, or ""
  char form;         // 0, 'A' or 'B'
};
inline constexpr OpcodeInfo kOpcodes[] = {
#define RFSYM_FORM(name, forms, words, sign, suffix, form) \
  {#name suffix, k##name, forms, words, sign, form},
#define RFSYM_FORMS_1(name, forms, words, sign)
#define RFSYM_FORMS_2(name, forms, words, sign) RFSYM_FORM(name, forms, words, sign, "A", 'A')
#define RFSYM_FORMS_3(name, forms, words, sign) \
  RFSYM_FORMS_2(name, forms, words, sign) RFSYM_FORM(name, forms, words, sign, "B", 'B')
#define RFSYM_OPCODE(name, forms, words, sign) \
  RFSYM_FORM(name, forms, words, sign, "", 0) RFSYM_FORMS_##forms(name, forms, words, sign)
#include "expression/opcodes.def"
#undef RFSYM_FORM
#undef RFSYM_FORMS_1
#undef RFSYM_FORMS_2
#undef RFSYM_FORMS_3
};
static_assert(sizeof kOpcodes / sizeof kOpcodes[0] == kOpcodeCount, "one row per form");

// The form of base whose first (form 'A') or second ('B') operand is at
// hand; base itself when base has no such form.
constexpr Opcode formOf(Opcode base, char form) {
  const OpcodeInfo& info = kOpcodes[base];
  if (form == 'A' && info.forms >= 2) return static_cast<Opcode>(base + 1);
  if (form == 'B' && info.forms >= 3) return static_cast<Opcode>(base + 2);
  return base;
}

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
  // Whether it calls a function no built-in is (a host's, or one unknown
  // when it was compiled): it stands for the host functions as they were.
  bool callsOthers() const { return (textLength_ & kCallsOthers) != 0; }

  // The resolver's epoch the bound slots were found at (see
  // Engine::namesEpoch); a program not bound yet has one no list has.
  std::uint64_t epoch() const { return block_[0]; }
  void setEpoch(std::uint64_t epoch) { block_[0] = epoch; }

 private:
  friend class ProgramBuilder;
  // Flags above the length of the text, which stays below 0x1000.
  static constexpr std::uint16_t kAsksHost = 0x8000;
  static constexpr std::uint16_t kStraight = 0x4000;
  static constexpr std::uint16_t kCallsOthers = 0x2000;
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
// A call of a name no built-in has is compiled as a call of that name among
// functions (the engine's host functions) as they are now, so the program
// is dropped when they change (see callsOthers).
Program compileProgram(std::string_view text, const HostFunctions* functions = nullptr);

// Runs a program compiled from the first textLength() bytes of source (read
// only to resolve names again and by the interpreter when the run gives
// up).  Sets *value to 0 first; 0 with the value, or 1 with the reason in
// the last error, exactly as computeExpression on the text gives.
int runProgram(Engine& e, Program& program, const std::string& source, double* value);

// The program as a developer reads it: the text, the registers the numbers
// and names load, one instruction a line, the result register.  text is
// the source the program was compiled from.
std::string programText(const Program& program, std::string_view text);
// The program of a host's text, read as calculateText reads it: every byte
// outside 0x21..0x7F removed, up to the first ";", at most kWindowLength
// bytes.
std::string programTextOf(const char* text);

}  // namespace rfsym::expression
