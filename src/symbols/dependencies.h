// The dependency graph of one set: for every symbol the symbols its
// expression uses and the ones that use it, whether its value depends on
// the frequency, and which symbols a change of definitions reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rfsym {
struct Engine;
}

namespace rfsym::symbols {

struct Symbol;
class SymbolList;

// What a symbol's value can vary with.  Only the frequency does today: a
// symbol varies with it when its expression calls FREQ() or FREQTAB(), or
// uses a symbol that varies with it.
enum class Varies : std::uint8_t { kNothing = 0, kFrequency = 1 };

class DependencyGraph {
 public:
  struct Node {
    const Symbol* symbol = nullptr;
    std::string name;        // as the graph read them
    std::string expression;
    std::vector<std::uint32_t> uses;    // positions of the earlier symbols it names, ascending
    std::vector<std::uint32_t> usedBy;  // positions of the later symbols that name it, ascending
    bool usesItself = false;            // its expression names the symbol itself
    bool callsFrequency = false;        // FREQ() or FREQTAB() in its own expression
    Varies varies = Varies::kNothing;   // directly or through the symbols it uses
  };

  // Reads the list again and answers the positions, ascending, of the
  // symbols whose definition is not what the previous read saw: new
  // symbols, another name or expression text, or a name in the expression
  // that now means another symbol (or none).  The first read answers every
  // position.  Linear in the list's expression text; evaluates nothing.
  std::vector<std::uint32_t> refresh(SymbolList& l);

  // The changed positions with every symbol that uses one of them,
  // directly or through others, ascending (the list order).
  std::vector<std::uint32_t> reach(const std::vector<std::uint32_t>& changed) const;

  // Forgets what was read: the next refresh answers every position.
  void clear() {
    nodes_.clear();
    spare_.clear();
    read_ = false;
  }

  bool read() const { return read_; }
  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  void readNode(SymbolList& l, const Symbol* s, Node& node);
  static void link(std::vector<Node>& nodes);

  std::vector<Node> nodes_;
  std::vector<Node> spare_;  // emptied, kept for its capacity
  std::uint64_t epoch_ = 0;  // the list's epoch at the last read
  bool read_ = false;
  std::string compact_;  // scratch: an expression without blanks
};

// The graph of the working list, read again: what refresh answers.
std::vector<std::uint32_t> refreshDependencies(Engine& e);

// Evaluates the symbols of the working list whose definitions changed since
// the last call on this set, and every symbol that uses them, in list order,
// each seeing only itself and the symbols before it; the others keep their
// values.  The first call on a set (and the first after a failure, or after
// the list was emptied) evaluates every symbol.  A failure stops at the
// failing symbol, as a recalculation does: 1, its code in the last error.
// *evaluated counts the symbols evaluated, the failing one included.
int recalculateChanged(Engine& e, int* evaluated);

}  // namespace rfsym::symbols
