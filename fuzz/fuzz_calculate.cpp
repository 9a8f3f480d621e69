// calculateExpression on arbitrary bytes, against a small set whose symbols
// use numbers, other symbols, the frequency and a frequency table.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

namespace {

double frequency() { return 3.0; }

// The set every input is evaluated against.
int makeSet() {
  using rfsym::fuzz::workFile;
  static const bool tables = [] {
    rfsym::fuzz::writeFile(workFile("calc.fr1"), "1 10 100\n2 20 200\n4 40 400\n");
    rfsym::fuzz::writeFile(workFile("calc.fr2"), "0 1\n");
    return true;
  }();
  static_cast<void>(tables);
  int set = -1;
  if (openSymbols(workFile("calc.sym").c_str(), &set) != RFSYM_OK) rfsym::fuzz::fail("open");
  const char* definitions[][2] = {{"a", "1.5"},        {"b", "a*2"},    {"PI", "3.25"},
                                  {"x_1", "FREQ()"},   {"t", "FREQTAB(1,2)"},
                                  {"Freq1", "a+b;note"}, {"e", "2e-3"}};
  for (auto& d : definitions)
    if (addSymbol(set, d[0], d[1]) != RFSYM_OK) rfsym::fuzz::fail("define %s", d[0]);
  return set;
}

// The number of bytes the parser sees of text: those from 0x21 to 0x7F.
std::size_t visibleLength(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += (c >= 0x21 && c <= 0x7F);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rfsym::fuzz::fail;
  rfsym::resetEngine();
  rfsym::defaultEngine().keepHostTexts = true;  // the second reading compiles, the third runs the program
  FreqFunction(frequency);
  const int set = makeSet();
  const std::string text(reinterpret_cast<const char*>(data), size);

  const double untouched = -4242.5;
  double first = untouched;
  const int status = calculateExpression(set, text.c_str(), &first);
  rfsym::fuzz::expectStatus(status, {0, 1, 99}, "calculateExpression");
  if (status == 1 && !rfsym::fuzz::sameBits(first, 0.0)) fail("a failure gave %g", first);
  if (status == 99 && !rfsym::fuzz::sameBits(first, untouched)) fail("a blank text wrote");
  char message[300];
  const int code = getLastErrorMsg(message, sizeof message);
  if (status != 0 && code == 0) fail("failure %d without a reason", status);

  // The engine reuses its storage: a second evaluation sees nothing of the first.
  double second = untouched;
  if (calculateExpression(set, text.c_str(), &second) != status ||
      !rfsym::fuzz::sameBits(first, second))
    fail("a second evaluation differs: %.17g then %.17g", first, second);
  char again[300];
  if (getLastErrorMsg(again, sizeof again) != code) fail("the second reason differs");
  // The second reading compiled the text; the third runs it from the cache.
  // Both give what the first reading gave, message and all.
  if (std::strcmp(again, message) != 0) fail("the compiled text's message differs");
  double third = untouched;
  if (calculateExpression(set, text.c_str(), &third) != status || !rfsym::fuzz::sameBits(first, third))
    fail("the kept program differs: %.17g then %.17g", first, third);
  if (getLastErrorMsg(again, sizeof again) != code || std::strcmp(again, message) != 0)
    fail("the kept program's reason differs");

  // Whatever follows a ";" is a comment.
  if (text.find(';') == std::string::npos && text.find('\0') == std::string::npos &&
      visibleLength(text) > 0 && visibleLength(text) < RFSYM_WINDOW_LENGTH) {
    double commented = untouched;
    const std::string withComment = text + ";" + text;
    if (calculateExpression(set, withComment.c_str(), &commented) != status ||
        !rfsym::fuzz::sameBits(first, commented))
      fail("a comment changed the result");
  }

  // A host's small message buffer gets a terminated prefix.
  const std::size_t room = size ? data[0] % 8 : 0;
  char small[8];
  std::memset(small, '#', sizeof small);
  getLastErrorMsg(small, static_cast<int>(room));
  if (room > 0 && std::memchr(small, '\0', room) == nullptr) fail("message not terminated");
  for (std::size_t i = room; i < sizeof small; ++i)
    if (small[i] != '#') fail("message written past its buffer");
  return 0;
}
