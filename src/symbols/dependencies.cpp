// The dependency graph of a set, read from the expression texts with the
// language's rules for names, and the recalculation of what a change
// reaches.
#include "symbols/dependencies.h"

#include <algorithm>
#include <utility>

#include "language/characters.h"
#include "engine/engine.h"
#include "symbols/list_internal.h"
#include "symbols/symbol_list.h"
#include "symbols/symbols.h"

namespace rfsym::symbols {

namespace {

// The bytes the expression reader removes wherever they stand: blanks,
// control characters and every byte from 0x80 up.
bool removed(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u >= 0x7F;
}

// The expression as the reader sees it: up to the comment, blanks removed.
void compactInto(std::string_view expression, std::string& out) {
  out.clear();
  for (char c : expression) {
    if (c == ';') break;
    if (!removed(c)) out.push_back(c);
  }
}

bool sameLetters(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// Calls name(text) for every symbol name of the compact text and call(text)
// for every function name (a name directly before "(").  A number runs
// through digits and points and an exponent, so that the letter of 1e3 is
// no name.
template <class Name, class Call>
void scanNames(std::string_view t, Name&& name, Call&& call) {
  const std::size_t n = t.size();
  std::size_t i = 0;
  while (i < n) {
    char c = t[i];
    if (isDigit(c) || c == '.') {
      while (i < n && (isDigit(t[i]) || t[i] == '.')) ++i;
      if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        while (i < n && isDigit(t[i])) ++i;
      }
    } else if (isLetter(c)) {
      std::size_t j = i + 1;
      while (j < n && isNameCharacter(t[j])) ++j;
      if (j < n && t[j] == '(')
        call(t.substr(i, j - i));
      else
        name(t.substr(i, j - i));
      i = j;
    } else {
      ++i;
    }
  }
}

}  // namespace

// Reads the names of s's expression into node: its uses (positions,
// ascending), whether it names itself and whether it asks for the frequency.
void DependencyGraph::readNode(SymbolList& l, const Symbol* s, Node& node) {
  if (node.name != s->name) node.name = s->name;
  if (node.expression != s->expression) node.expression = s->expression;
  node.symbol = s;
  node.uses.clear();
  node.usesItself = false;
  node.callsFrequency = false;
  compactInto(s->expression, compact_);
  scanNames(
      compact_,
      [&](std::string_view name) {
        const Symbol* p = l.names.find(name);
        if (!p || p->position > s->position) return;  // not visible: no use
        if (p == s)
          node.usesItself = true;
        else
          node.uses.push_back(static_cast<std::uint32_t>(p->position));
      },
      [&](std::string_view call) {
        if (sameLetters(call, "FREQ") || sameLetters(call, "FREQTAB")) node.callsFrequency = true;
      });
  std::sort(node.uses.begin(), node.uses.end());
  node.uses.erase(std::unique(node.uses.begin(), node.uses.end()), node.uses.end());
}

// What varies and what uses what, from the uses, in list order.
void DependencyGraph::link(std::vector<Node>& nodes) {
  for (Node& node : nodes) {
    node.usedBy.clear();
    node.varies = node.callsFrequency ? Varies::kFrequency : Varies::kNothing;
    for (std::uint32_t u : node.uses)
      if (nodes[u].varies == Varies::kFrequency) node.varies = Varies::kFrequency;
  }
  for (std::uint32_t k = 0; k < nodes.size(); ++k)
    for (std::uint32_t u : nodes[k].uses) nodes[u].usedBy.push_back(k);
}

std::vector<std::uint32_t> DependencyGraph::refresh(SymbolList& l) {
  refreshPositions(l);
  std::vector<std::uint32_t> changed;
  try {
    // While the list's epoch stands, no name means another symbol than it
    // did and no symbol was linked or unlinked: the nodes stand as they
    // were, and only a text that changed is read again.
    bool aligned = read_ && l.epoch == epoch_ && nodes_.size() == l.positions.size();
    for (std::size_t k = 0; aligned && k < nodes_.size(); ++k) aligned = nodes_[k].symbol == l.positions[k];
    if (aligned) {
      std::uint32_t i = 0;
      for (const Symbol* s = l.first; s; s = s->next, ++i) {
        Node& node = nodes_[i];
        if (node.name == s->name && node.expression == s->expression) continue;
        readNode(l, s, node);
        changed.push_back(i);
      }
      if (!changed.empty()) link(nodes_);
      return changed;
    }
    std::vector<Node> next;
    next.swap(spare_);  // the nodes of the read before last: their capacity
    next.clear();
    next.reserve(l.positions.size());
    // The symbols the previous read saw, in its order.  The list keeps its
    // order, so each symbol is looked for where the one before it was found,
    // a few places on for symbols removed since; one not found there is new
    // (a symbol moved far is taken for new as well: evaluated once more).
    std::vector<const Symbol*> before(nodes_.size());
    for (std::size_t k = 0; k < nodes_.size(); ++k) before[k] = nodes_[k].symbol;
    constexpr std::size_t kWindow = 8;
    std::size_t cursor = 0;
    std::vector<std::uint32_t> previous;
    std::uint32_t i = 0;
    for (const Symbol* s = l.first; s; s = s->next, ++i) {
      Node node;
      bool found = false;
      if (read_) {
        for (std::size_t k = cursor; k < before.size() && k < cursor + kWindow; ++k) {
          if (before[k] != s) continue;
          node = std::move(nodes_[k]);
          cursor = k + 1;
          found = true;
          break;
        }
      }
      bool differs = !found || node.name != s->name || node.expression != s->expression;
      previous.swap(node.uses);
      readNode(l, s, node);
      // Each name means what it meant: the same symbols, in the same order.
      if (!differs) {
        differs = previous.size() != node.uses.size();
        for (std::size_t u = 0; !differs && u < previous.size(); ++u)
          differs = previous[u] >= before.size() || before[previous[u]] != l.positions[node.uses[u]];
      }
      next.push_back(std::move(node));
      if (differs) changed.push_back(i);
    }
    link(next);
    nodes_.swap(next);
    spare_.swap(next);
    spare_.clear();
  } catch (...) {
    clear();  // half read: the next read starts afresh
    throw;
  }
  read_ = true;
  epoch_ = l.epoch;
  return changed;
}

std::vector<std::uint32_t> DependencyGraph::reach(const std::vector<std::uint32_t>& changed) const {
  // The uses stand before their users, so one pass in list order suffices.
  std::vector<char> marked(nodes_.size(), 0);
  for (std::uint32_t c : changed)
    if (c < marked.size()) marked[c] = 1;
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
    if (!marked[i])
      for (std::uint32_t u : nodes_[i].uses)
        if (marked[u]) {
          marked[i] = 1;
          break;
        }
    if (marked[i]) out.push_back(i);
  }
  return out;
}

std::vector<std::uint32_t> refreshDependencies(Engine& e) {
  return e.list().dependencies.refresh(e.list());
}

int recalculateChanged(Engine& e, int* evaluated) {
  if (evaluated) *evaluated = 0;
  SymbolList& l = e.list();
  DependencyGraph& g = l.dependencies;
  std::vector<Symbol*> which;
  {
    std::vector<std::uint32_t> reached = g.reach(g.refresh(l));
    which.reserve(reached.size());
    for (std::uint32_t p : reached) which.push_back(l.positions[p]);
  }
  int failed = 0;
  try {
    failed = evaluateInOrder(e, which, evaluated);
  } catch (...) {
    g.clear();
    throw;
  }
  // What a failure left unevaluated has to be evaluated by the next call.
  if (failed) g.clear();
  return failed;
}

}  // namespace rfsym::symbols
