// The text services on arbitrary names and texts, with small buffers of the
// exact size the host claims, so that one byte too many shows.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using rfsym::fuzz::fail;

// A heap buffer of exactly size bytes, filled with a marker.
struct Buffer {
  // A size of 0 still gets one real byte, while size stays 0, so terminatedLength() then has
  // nothing to search and reports the buffer.
  explicit Buffer(std::size_t n) : size(n), bytes(new char[n ? n : 1]) {
    std::memset(bytes.get(), '#', n ? n : 1);
  }
  std::size_t size;
  std::unique_ptr<char[]> bytes;
  char* data() { return bytes.get(); }
  // The search stops at size, so a missing zero is reported instead of being looked for beyond the
  // allocation.
  std::size_t terminatedLength() const {
    const void* zero = std::memchr(bytes.get(), '\0', size);
    if (!zero) fail("buffer of %zu bytes not terminated", size);
    return static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.get());
  }
};

int makeSet() {
  int set = -1;
  if (newSymbols(&set) != RFSYM_OK) fail("newSymbols");
  // The order matters: each expression uses only names defined above it. Four of the five name "a"
  // directly, which gives dependencyBoth() the list "ab,b,w,x1" of 9 characters.
  const char* definitions[][2] = {{"a", "1"}, {"ab", "a+2"}, {"b", "a*ab;uses a"},
                                  {"w", "2*b+(a)"}, {"x1", "SIN(a)"}};
  for (auto& d : definitions)
    if (addSymbol(set, d[0], d[1]) != RFSYM_OK) fail("define %s", d[0]);
  return set;
}

void replaceBoth(int set, const std::string& from, const std::string& to,
                 const std::string& text, std::size_t size) {
  Buffer small(size);
  const int status = replaceExpression(set, from.c_str(), to.c_str(), text.c_str(),
                                       small.data(), static_cast<int>(size));
  rfsym::fuzz::expectStatus(status, {0, 30, 31, 34}, "replaceExpression");
  if (status != 0) {
    // The marker bytes must all survive, since only status 0 may write the buffer.
    for (std::size_t i = 0; i < size; ++i)
      if (small.data()[i] != '#') fail("replaceExpression wrote on status %d", status);
  }
  // Status 30 goes on from here: whether the refusal was right can only be judged once the full
  // length is known.
  if (status == 31 || status == 34) return;
  // A buffer large enough takes the whole result; the small one took it too
  // or refused it whole.
  const std::size_t occurrences = text.size() / (from.size() ? from.size() : 1);
  // An upper bound that ignores the characters taken out. For "a+a" with "a" replaced by "xyz" it
  // gives 3 + 3*3 = 12, while the result has 7. The 4 bytes added below cover the two that the
  // size-2 rule keeps free.
  const std::size_t most = text.size() + occurrences * to.size();
  Buffer large(most + 4);
  if (replaceExpression(set, from.c_str(), to.c_str(), text.c_str(), large.data(),
                        static_cast<int>(large.size)) != 0)
    fail("replaceExpression refused a buffer large enough");
  const std::size_t length = large.terminatedLength();
  if (status == 0) {
    if (length + 2 > size) fail("a result of %zu characters in %zu bytes", length, size);
    if (std::memcmp(small.data(), large.data(), length + 1) != 0) fail("replace results differ");
    // Starts at the terminating zero and runs to the end, because the rest of the buffer must be
    // zeroed too.
    for (std::size_t i = length; i < size; ++i)
      if (small.data()[i] != '\0') fail("replaceExpression left byte %zu unfilled", i);
  } else if (length + 2 <= size) {
    // Refusing is right only when fewer than two bytes would be left over: 8 characters must be
    // accepted by 10 bytes.
    fail("a result of %zu characters refused by %zu bytes", length, size);
  }
}

void reduceBoth(int set, const std::string& text, std::size_t size) {
  // The record adds three bars, a blank and a digit to the text, so 16 spare bytes hold it whole
  // with its zero.
  Buffer small(size), large(text.size() + 16);
  if (reduceExpression(set, text.c_str(), small.data(), static_cast<int>(size)) != 0 ||
      reduceExpression(set, text.c_str(), large.data(), static_cast<int>(large.size)) != 0)
    fail("reduceExpression failed");
  const std::size_t whole = large.terminatedLength();
  const std::size_t cut = small.terminatedLength();
  // Needs size to be at least 1, or size - 1 wraps around. "2*a" gives the 8 characters "|*a|2|
  // 2", which 5 bytes cut to 4.
  if (cut != (whole < size - 1 ? whole : size - 1)) fail("reduce cut at %zu of %zu", cut, whole);
  if (std::memcmp(small.data(), large.data(), cut) != 0) fail("reduce records differ");
  if (large.data()[0] != '|') fail("a reduce record without its first bar");
}

void dependencyBoth(int set, const std::string& name, std::size_t length) {
  // The length passed to the export leaves out the terminating zero, hence one byte more here and
  // 8191 for the large buffer.
  Buffer small(length + 1), large(8192);
  int smallCount = 0, count = 0;
  if (getSymbolDependency(set, name.c_str(), small.data(), static_cast<int>(length),
                          &smallCount) != 0 ||
      getSymbolDependency(set, name.c_str(), large.data(), 8191, &count) != 0)
    fail("getSymbolDependency failed");
  const std::size_t whole = large.terminatedLength();
  if (count < 0 || count > 5) fail("%d dependants in a set of 5", count);
  const std::size_t cut = small.terminatedLength();
  if (count == 0) {
    if (smallCount != 0 || cut != 0) fail("no dependants, yet a list");
    return;
  }
  // For "a" and a length of 4, the list of 9 characters is cut to "ab,b" and the count must be -4;
  // from 9 up it is 4.
  const bool cutShort = whole > length;
  if (smallCount != (cutShort ? -count : count)) fail("count %d for %d", smallCount, count);
  if (cut != (cutShort ? length : whole)) fail("list cut at %zu", cut);
  if (std::memcmp(small.data(), large.data(), cut) != 0) fail("dependency lists differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rfsym::resetEngine();
  const int set = makeSet();
  std::vector<std::string> f = rfsym::fuzz::splitFields(data, size);
  // Short inputs get empty fields and surplus ones are dropped, so f[0] to f[4] can be used
  // unchecked.
  f.resize(5);
  const std::string& control = f[0];
  // Control bytes past the end read as 0; the cast keeps bytes from 0x80 up from turning negative.
  auto byte = [&](std::size_t i) -> unsigned {
    return i < control.size() ? static_cast<unsigned char>(control[i]) : 0;
  };
  const std::string& text = f[1];

  // These pointers stay valid only while f is left unchanged.
  const char* names[] = {f[2].c_str(), f[3].c_str(), f[4].c_str()};
  // Covers -8 to 119.5 in halves, a negative zero and tiny values up to 2.55e-5, whose texts
  // differ in sign and form.
  const double values[] = {byte(3) * 0.5 - 8, -0.0, 1e-7 * byte(4)};
  double r = 0;
  // The remainder by 4 keeps the count within the three names and values.
  rfsym::fuzz::expectStatus(evaluateExpressionMP(set, text.c_str(), static_cast<int>(byte(0) % 4),
                                                 names, values, &r),
                            {0, 1, 99}, "evaluateExpressionMP");
  rfsym::fuzz::expectStatus(evaluateExpression(set, text.c_str(), names[0], values[0], &r),
                            {0, 1, 99}, "evaluateExpression");
  int type = -1;
  if (typeExpression(set, text.c_str(), &type) != 0 || type < 0 || type > 3)
    fail("typeExpression gave type %d", type);
  rfsym::fuzz::expectStatus(inExpression(set, names[0], text.c_str()), {0, 31}, "inExpression");

  // Adding 1 gives sizes 1 to 40, never the 0 that reduceBoth() could not take.
  replaceBoth(set, f[2], f[3], text, byte(1) % 40 + 1);
  reduceBoth(set, text, byte(2) % 40 + 1);
  dependencyBoth(set, f[2], byte(5) % 12);
  // A name known to have dependants, so the cut and whole lists are reached even when the input
  // names no symbol.
  dependencyBoth(set, "a", byte(5) % 12);
  return 0;
}
