// Expression typing: what is left once the built-in names are cut out.
#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "language/characters.h"
#include "language/builtins.h"
#include "language/scanner.h"
#include "expression/host_functions.h"
#include "textservices/textservices.h"

namespace rfsym::textservices {

namespace {

// The built-in names in the order a pass tries them: the documented order,
// except that a name holding a shorter built-in name comes just before it
// (ACOS before COS, FREQTAB and FREQ before EQ, ...), so that the longer
// name is always cut out whole.  Each name goes in before the first name
// already placed that it holds.
constexpr auto kCutOrder = [] {
  std::array<std::string_view, kBuiltinNames.size()> order{};
  std::size_t placed = 0;
  for (std::string_view name : kBuiltinNames) {
    std::size_t at = placed;
    for (std::size_t i = 0; i < placed && at == placed; ++i)
      if (name.find(order[i]) != std::string_view::npos) at = i;
    for (std::size_t i = placed; i > at; --i) order[i] = order[i - 1];
    order[at] = name;
    ++placed;
  }
  return order;
}();
static_assert(
    [] {
      for (std::size_t i = 0; i < kCutOrder.size(); ++i)
        for (std::size_t j = i + 1; j < kCutOrder.size(); ++j)
          if (kCutOrder[j].find(kCutOrder[i]) != std::string_view::npos) return false;
      return true;
    }(),
    "no name comes after a shorter name that it holds");
constexpr std::size_t kLongestName = kLongestBuiltinName;

constexpr int kEnd = -1;  // no character: before the first or after the last

using MinHeap = std::priority_queue<int, std::vector<int>, std::greater<int>>;

// The text as a linked list of its surviving characters.  A cut unlinks
// characters, so every character keeps its original index, and the first
// occurrence of a name is the lowest index at which the name can be read
// along the links.  Each name keeps a heap of the indexes where it may be
// read; an entry is checked when it reaches the top.  A cut can make a new
// occurrence only across the join it leaves, so only the few characters
// before the join are looked at again: the stripping is close to linear
// however many passes it takes.
class Stripper {
 public:
  explicit Stripper(std::string_view text);
  bool pass();
  std::string rest() const;

 private:
  bool readsAt(int start, std::string_view name) const;
  void cut(int start, std::size_t length);
  void findAcross(int before);

  std::string_view text_;
  std::vector<int> next_, prev_;
  std::vector<bool> alive_;
  int first_;
  std::array<MinHeap, kCutOrder.size()> starts_;
};

// Every occurrence of every name in the original text, overlapping ones too.
Stripper::Stripper(std::string_view text)
    : text_(text), next_(text.size()), prev_(text.size()), alive_(text.size(), true),
      first_(text.empty() ? kEnd : 0) {
  int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    next_[i] = i + 1 < n ? i + 1 : kEnd;
    prev_[i] = i - 1;
  }
  for (std::size_t k = 0; k < kCutOrder.size(); ++k) {
    std::vector<int> found;
    for (auto at = text.find(kCutOrder[k]); at != std::string_view::npos;
         at = text.find(kCutOrder[k], at + 1))
      found.push_back(static_cast<int>(at));
    starts_[k] = MinHeap(std::greater<int>(), std::move(found));
  }
}

// Whether name can be read along the links from the living character start.
bool Stripper::readsAt(int start, std::string_view name) const {
  if (start == kEnd || !alive_[start]) return false;
  int i = start;
  for (char c : name) {
    if (i == kEnd || text_[i] != c) return false;
    i = next_[i];
  }
  return true;
}

// Unlinks length characters from start and looks for names across the join.
void Stripper::cut(int start, std::size_t length) {
  int before = prev_[start];
  int after = start;
  for (std::size_t k = 0; k < length; ++k) {
    alive_[after] = false;
    after = next_[after];
  }
  if (before == kEnd) first_ = after;
  else next_[before] = after;
  if (after != kEnd) prev_[after] = before;
  findAcross(before);
}

// A new occurrence starts at most kLongestName - 1 characters before the join
// and reaches past it.
void Stripper::findAcross(int before) {
  int start = before;
  for (std::size_t back = 1; back < kLongestName && start != kEnd; ++back) {
    for (std::size_t k = 0; k < kCutOrder.size(); ++k)
      if (kCutOrder[k].size() > back && readsAt(start, kCutOrder[k]))
        starts_[k].push(start);
    start = prev_[start];
  }
}

// pass -> each name in order: its first occurrence cut out.  True when
// something was cut.
bool Stripper::pass() {
  bool cutSome = false;
  for (std::size_t k = 0; k < kCutOrder.size(); ++k) {
    MinHeap& heap = starts_[k];
    while (!heap.empty() && !readsAt(heap.top(), kCutOrder[k])) heap.pop();
    if (heap.empty()) continue;
    int start = heap.top();
    heap.pop();
    cut(start, kCutOrder[k].size());
    cutSome = true;
  }
  return cutSome;
}

// The surviving characters in order.
std::string Stripper::rest() const {
  std::string out;
  for (int i = first_; i != kEnd; i = next_[i]) out += text_[i];
  return out;
}

// ASCII upper case, whatever the C locale says.
std::string upperCased(std::string text) {
  for (char& c : text) c = upperCase(c);
  return text;
}

// The text without the names of the host's functions where they are
// called (a name just before "("): such a call types as a built-in's does.
// Elsewhere the name is a symbol's, as it always was.
std::string withoutFunctionCalls(std::string text, const expression::HostFunctions* functions) {
  if (!functions || functions->empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (rfsym::isDelimiter(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !rfsym::isDelimiter(text[end])) ++end;
    std::string_view name(text.data() + i, end - i);
    bool call = end < text.size() && text[end] == '(' && functions->find(name) != nullptr;
    if (!call) out.append(name);
    i = end;
  }
  return out;
}

}  // namespace

std::string withoutBuiltinNames(std::string_view text) {
  Stripper stripper(text);
  while (stripper.pass()) {
  }
  return stripper.rest();
}

// type -> 0 | 1 (a single token) | 2 | 3 (text after the first token).
int expressionType(std::string_view expression, const expression::HostFunctions* functions) {
  std::string left = withoutBuiltinNames(
      withoutFunctionCalls(upperCased(unsignedCompact(expression)), functions));
  if (left.empty()) return 0;
  Token token;
  std::size_t end = scanToken(left, 0, token);
  std::string_view rest = std::string_view(left).substr(end);
  bool named = !token.text.empty() && isLetter(token.text[0]);
  if (rest.empty()) return named ? 1 : 0;
  if (named) return 3;
  return std::any_of(rest.begin(), rest.end(), [](char c) { return isLetter(c); }) ? 3 : 2;
}

}  // namespace rfsym::textservices
