// The printer: a program as a developer reads it, one instruction a line,
// every form written out from the opcode list.
#include <charconv>
#include <string>

#include "language/characters.h"
#include "language/limits.h"
#include "expression/evaluator.h"
#include "expression/program.h"
#include "language/scanner.h"

namespace rfsym::expression {

namespace {

void appendNumber(std::string& out, double v) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);  // shortest, no locale
  if (error == std::errc()) out.append(buffer, end);
}

void appendRegister(std::string& out, unsigned r) {
  out += 'r';
  out += std::to_string(r);
}

// An operand: a register, or "last" for the result at hand.
void appendOperand(std::string& out, unsigned r, bool atHand) {
  if (atHand)
    out += "last";
  else
    appendRegister(out, r);
}

// The callable a call's second word names.
void appendCallable(std::string& out, unsigned code) {
  std::string_view name = code > 0 ? builtinAt(code - 1).name : std::string_view();
  if (name.empty()) {
    out += "callable#";
    out += std::to_string(code);
  } else {
    out.append(name);
  }
}

}  // namespace

std::string programText(const Program& p, std::string_view text) {
  std::string out = "text ";
  out.append(text.substr(0, p.textLength()));
  out += '\n';
  if (p.empty()) return out + "no program\n";
  if (p.asksHost()) out += "asks the host\n";
  const Instruction* code = p.code();
  if (!code) return out + "no code: the interpreter reads the text at every run\n";
  const std::size_t numbers = p.numberCount();
  const double* values = p.numbers();
  for (std::size_t i = 0; i < numbers; ++i) {
    out += "  ";
    appendRegister(out, static_cast<unsigned>(i));
    out += " = ";
    appendNumber(out, values[i]);
    out += '\n';
  }
  const std::uint16_t* offsets = p.nameOffsets();
  for (std::size_t i = 0; i < p.nameCount(); ++i) {
    Token token;
    scanToken(text.substr(0, p.textLength()), offsets[i], token);
    out += "  ";
    appendRegister(out, static_cast<unsigned>(numbers + i));
    out += " = name ";
    out.append(token.text);
    out += '\n';
  }
  for (std::size_t k = 0; k < p.codeCount(); ++k) {
    const Instruction& i = code[k];
    const OpcodeInfo& info = kOpcodes[i.op];
    std::string line = std::to_string(k);
    line.resize(line.size() < 4 ? 4 : line.size(), ' ');
    line += info.name;
    line.resize(line.size() < 12 ? 12 : line.size() + 1, ' ');
    const bool aAtHand = info.form == 'A', bAtHand = info.form == 'B';
    if (info.base == kGiveUp) {
      out += line + "the interpreter takes over\n";
      continue;
    }
    appendRegister(line, i.d);
    line += " = ";
    if (*info.sign) {
      appendOperand(line, i.a, aAtHand);
      line += ' ';
      line += info.sign;
      line += ' ';
      appendOperand(line, i.b, bAtHand);
    } else if (info.base == kMove) {
      appendOperand(line, i.a, aAtHand);
    } else if (info.base == kFreq) {
      line += "FREQ()";
    } else if (info.base == kCall && k + 1 < p.codeCount()) {
      const Instruction& more = code[++k];
      appendCallable(line, more.d);
      line += '(';
      appendOperand(line, i.a, aAtHand);
      for (unsigned x = 0; x < i.b; ++x) {
        line += ", ";
        appendRegister(line, more.a + x);
      }
      line += ')';
    }
    out += line + '\n';
  }
  out += "result ";
  appendRegister(out, static_cast<unsigned>(p.result()));
  out += '\n';
  return out;
}

std::string programTextOf(const char* text) {
  std::string read;  // as a host's text is read: blanks removed, up to ";"
  for (const char* c = text; *c && *c != ';' && read.size() < kWindowLength; ++c)
    if (!isBlank(*c)) read.push_back(*c);
  return programText(compileProgram(read), read);
}

}  // namespace rfsym::expression
