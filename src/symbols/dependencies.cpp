// The dependency graph of a set, read from the expression texts with the
// language's rules for names, and the recalculation of what a change
// reaches.
#include "symbols/dependencies.h"

#include <algorithm>
#include <utility>

#include "engine/characters.h"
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

std::vector<std::uint32_t> DependencyGraph::refresh(SymbolList& l) {
  refreshPositions(l);
  std::vector<std::uint32_t> changed;
  std::vector<Node> next;
  try {
    next.reserve(l.positions.size());
    // The symbols the previous read saw, by address, sorted once on demand:
    // most symbols stand where they stood, and are found without it.
    std::vector<const Symbol*> before(nodes_.size());
    for (std::size_t k = 0; k < nodes_.size(); ++k) before[k] = nodes_[k].symbol;
    std::vector<std::pair<const Symbol*, std::uint32_t>> byAddress;
    std::vector<std::uint32_t> previous;
    std::uint32_t i = 0;
    for (const Symbol* s = l.first; s; s = s->next, ++i) {
      Node node;
      bool found = false;
      if (read_) {
        std::size_t k = nodes_.size();
        if (i < nodes_.size() && before[i] == s) {
          k = i;
        } else {
          if (byAddress.empty() && !before.empty()) {
            byAddress.reserve(before.size());
            for (std::uint32_t m = 0; m < before.size(); ++m) byAddress.emplace_back(before[m], m);
            std::sort(byAddress.begin(), byAddress.end());
          }
          auto at = std::lower_bound(byAddress.begin(), byAddress.end(),
                                     std::make_pair(s, std::uint32_t{0}));
          if (at != byAddress.end() && at->first == s) k = at->second;
        }
        if (k < nodes_.size() && nodes_[k].symbol == s) {
          node = std::move(nodes_[k]);
          nodes_[k].symbol = nullptr;  // taken
          found = true;
        }
      }
      bool differs = !found || node.name != s->name || node.expression != s->expression;
      if (node.name != s->name) node.name = s->name;
      if (node.expression != s->expression) node.expression = s->expression;
      previous.swap(node.uses);
      node.uses.clear();
      node.usedBy.clear();
      node.symbol = s;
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
      // Each name means what it meant: the same symbols, in the same order.
      if (!differs) {
        differs = previous.size() != node.uses.size();
        for (std::size_t u = 0; !differs && u < previous.size(); ++u)
          differs = previous[u] >= before.size() || before[previous[u]] != l.positions[node.uses[u]];
      }
      node.varies = node.callsFrequency ? Varies::kFrequency : Varies::kNothing;
      for (std::uint32_t u : node.uses)
        if (next[u].varies == Varies::kFrequency) node.varies = Varies::kFrequency;
      next.push_back(std::move(node));
      if (differs) changed.push_back(i);
    }
    for (std::uint32_t k = 0; k < next.size(); ++k)
      for (std::uint32_t u : next[k].uses) next[u].usedBy.push_back(k);
  } catch (...) {
    clear();  // half read: the next read starts afresh
    throw;
  }
  nodes_.swap(next);
  read_ = true;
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
