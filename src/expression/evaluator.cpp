// The three-pass evaluator: each level of the operation list is folded in
// place, powers first, then products and quotients, then sums and arguments.
#include "expression/evaluator.h"

#include <cmath>
#include <cstdint>

#include "engine/codes.h"
#include "engine/engine.h"
#include "expression/fold.h"

namespace rfsym::expression {

namespace {

using engine::kUnclosedParen;
using engine::kUnopenedParen;

// One of the first two passes over [first, end): every node that carries the
// pass's operator absorbs the node before it and takes that node's mark.
// The level is compacted in place; end moves to its new end.
// A failure notes which of the level's operators of its kind (op) failed.
template <int (*fold)(char, double, double&), char op>
int foldPass(Engine& e, Node* first, Node*& end) {
  Node* kept = first;
  int seen = 0;
  for (Node* read = first; read != end; ++read) {
    double value = read->value;
    char mark = read->mark;
    seen += mark == op;
    int code = kept != first ? fold(mark, kept[-1].value, value) : kNotThisPass;
    if (code > 0) {
      e.error.set(code);
      e.error.diag.clean = false;
      e.error.diag.failedMark = op;
      e.error.diag.failedCount = seen;
      return 1;
    }
    if (code == 0) {
      kept[-1].value = value;  // the folded node keeps the mark before it
      continue;
    }
    kept->value = value;
    kept->mark = mark;
    ++kept;
  }
  end = kept;
  return 0;
}

// Pass 3 over a folded level.
double sumPass(Machine& m, const Node* first, const Node* end) {
  double running = 0.0;
  int count = 0;
  for (const Node* n = first; n != end; ++n) addTerm(m.arguments, running, count, n->mark, n->value);
  m.argumentCount = count;
  return running;
}

// The three passes in one walk, left to right: each "^" raises the current
// factor, "*" and "/" start a new factor, any other mark a new term.  Every
// operation meets the same operands in the same order as in the passes, so
// the result is the same to the bit.  False on any failure, and for a
// level that starts with an infix node, both left to the passes, which
// report failures in their own order; the nodes are only read.
inline bool foldAtOnce(Machine& m, const Node* first, const Node* end, double& result) {
  double running = 0.0;
  int count = 0;
  if (first != end) {
    if (first->mark == '^' || first->mark == '*' || first->mark == '/') return false;
    Term t{first->mark, 0, 0.0, first->value};
    for (const Node* n = first + 1; n != end; ++n) {
      char mark = n->mark;
      double value = n->value;
      if (mark == '^') {
        if (foldPower(mark, t.factor, value) != 0) return false;
        t.factor = value;
        continue;
      }
      if (!closeFactor(t)) return false;
      if (mark == '*' || mark == '/') {
        t.joint = mark;
      } else {
        addTerm(m.arguments, running, count, t.mark, t.value);
        t.mark = mark;
        t.joint = 0;
      }
      t.factor = value;
    }
    if (!closeFactor(t)) return false;
    addTerm(m.arguments, running, count, t.mark, t.value);
  }
  m.argumentCount = count;
  result = running;
  return true;
}

// A group of one plain term, as in SQRT(x) or (-x), is its value: the same
// as the three passes give, without them.
bool singleTerm(Machine& m, std::size_t groupNode, double& result) {
  if (m.nodeCount != groupNode + 2) return false;
  const Node& term = m.nodes[groupNode + 1];
  switch (term.mark) {
    case '!': result = term.value; break;
    case '+': result = 0.0 + term.value; break;
    case '-': result = 0.0 - term.value; break;
    default: return false;
  }
  m.argumentCount = 0;
  return true;
}

// The three passes over a level the one walk could not fold.  Kept out of
// line, so that the walk inlines where a level is folded.
[[gnu::noinline]] int foldByPasses(Engine& e, Machine& m, Node* begin, Node* stop,
                                   double& value) {
  if (foldPass<foldPower, '^'>(e, begin, stop) || foldPass<foldProduct, '/'>(e, begin, stop))
    return 1;
  value = sumPass(m, begin, stop);
  return 0;
}

// The nodes [begin, stop) of one level folded into one value; when the
// walk fails, the passes find the failure to report.  0, or 1 with the code
// set.
inline int foldLevel(Engine& e, Machine& m, Node* begin, Node* stop, double& value) {
  if (foldAtOnce(m, begin, stop, value)) return 0;
  return foldByPasses(e, m, begin, stop, value);
}

}  // namespace

// level -> powers, products, then the sum; an open tail fails only after them.
int evaluateLevel(Engine& e, Machine& m, std::size_t depth, double* value) {
  bool openTail = depth < m.levelCount;
  Node* begin = m.nodes.data() + (depth == 0 ? 0 : m.levels[depth - 1].start);
  Node* stop = m.nodes.data() + (openTail ? m.levels[depth].start : m.nodeCount);
  double running = 0.0;
  if (foldLevel(e, m, begin, stop, running)) return 1;
  if (openTail) {  // the last node's group never closed
    e.error.set(kUnclosedParen);
    return 1;
  }
  *value = running;
  return 0;
}

namespace {

// The innermost group folded into its call node, and the level closed; call
// is the call node's value.  0, or 1 with the code set.
int foldGroup(Engine& e, Machine& m, const Level& level, double*& call) {
  m.nodes[level.start].mark = '.';
  double result = 0.0;
  Node* group = m.nodes.data() + level.start;
  if (!singleTerm(m, level.start, result) &&
      foldLevel(e, m, group, m.nodes.data() + m.nodeCount, result))
    return 1;
  m.nodeCount = level.start;
  --m.levelCount;
  call = &m.nodes[level.start - 1].value;
  *call = result;
  return 0;
}

}  // namespace

// ")" -> the innermost group folded into its call node, then its function.
int reduceGroup(Engine& e, Machine& m, std::string_view text) {
  if (m.levelCount == 0) {  // nothing open: the list is empty or all on the outermost level
    e.error.set(kUnopenedParen);
    return 1;
  }
  Level level = m.levels[m.levelCount - 1];
  double* call = nullptr;
  if (foldGroup(e, m, level, call)) return 1;
  std::size_t length = level.nameLength < kMaxNameLength ? level.nameLength : kMaxNameLength;
  if (length == 0) return 0;  // a plain parenthesis: its first argument
  // the parser made the name a slice of text
  return applyBuiltin(e, m, std::string_view(text.data() + level.nameOffset, length), *call);
}

}  // namespace rfsym::expression
