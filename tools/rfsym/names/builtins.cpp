#include <algorithm>
#include <cctype>

#include "names/names.h"
#include "rfsym.h"

namespace rfsym::tool {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

namespace {

// The library's own table of built-ins, read once: the tool keeps no list
// of its own.
const std::vector<Builtin>& builtinTable() {
  static const std::vector<Builtin> table = [] {
    std::vector<Builtin> all;
    int count = rfsym_builtinCount();
    for (int i = 0; i < count; ++i) {
      rfsym_builtin_info info{};
      if (rfsym_builtinInfo(i, &info) == 0 && info.name)
        all.push_back({info.name, info.minArguments, info.maxArguments});
    }
    return all;
  }();
  return table;
}

}  // namespace

const std::vector<std::string>& builtinNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Builtin& b : builtinTable()) all.push_back(b.name);
    return all;
  }();
  return names;
}

const Builtin* findBuiltin(std::string_view name) {
  std::string u = upper(name);
  for (const Builtin& b : builtinTable())
    if (u == b.name) return &b;
  return nullptr;
}

bool isBuiltinName(std::string_view name) { return findBuiltin(name) != nullptr; }

int builtinCallLimit() {
  static const int most = [] {
    int m = 0;
    for (const Builtin& b : builtinTable()) m = b.maxArguments > m ? b.maxArguments : m;
    return m;
  }();
  return most;
}

namespace {

std::size_t g_editDistanceCells = 0;

// The rows of one edit-distance table, kept from one comparison to the next.
struct DistanceRows {
  std::vector<int> before, previous, current;
};

// The edit distance of a and b when it is at most limit, limit + 1 when it
// is more.  What the two begin and end with alike costs no edit and is
// passed over (each byte compared counts as a cell); of the rest, only the
// band of cells within limit of the diagonal can hold a distance that
// small, so only it is worked out; and once two rows in a row are all above
// limit, no later row can come back under it.
int boundedDistance(std::string_view a, std::string_view b, int limit, DistanceRows& rows) {
  const int over = limit + 1;
  std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (apart > static_cast<std::size_t>(limit)) return over;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  a.remove_prefix(head);
  b.remove_prefix(head);
  std::size_t tail = 0;
  while (tail < a.size() && tail < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  a.remove_suffix(tail);
  b.remove_suffix(tail);
  g_editDistanceCells += head + tail;
  const std::size_t band = static_cast<std::size_t>(limit);
  rows.before.assign(b.size() + 1, over);
  rows.previous.assign(b.size() + 1, over);
  rows.current.assign(b.size() + 1, over);
  for (std::size_t j = 0; j <= b.size() && j <= band; ++j) rows.previous[j] = static_cast<int>(j);
  bool lastRowOver = false;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t first = i > band ? i - band : 1;
    std::size_t last = std::min(b.size(), i + band);
    rows.current[first - 1] = i <= band ? static_cast<int>(i) : over;
    int rowMin = rows.current[first - 1];
    for (std::size_t j = first; j <= last; ++j) {
      ++g_editDistanceCells;
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int d = std::min({rows.previous[j] + 1, rows.current[j - 1] + 1, rows.previous[j - 1] + cost});
      // The swap of two neighbours looks two rows back.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, rows.before[j - 2] + 1);
      rows.current[j] = std::min(d, over);
      rowMin = std::min(rowMin, rows.current[j]);
    }
    if (last < b.size()) rows.current[last + 1] = over;  // the band's edge in the next row
    if (rowMin > limit && lastRowOver) return over;
    lastRowOver = rowMin > limit;
    rows.before.swap(rows.previous);
    rows.previous.swap(rows.current);
  }
  return std::min(rows.previous[b.size()], over);
}

// The cells one suggestion may compute: a hundred comparisons of the longest
// names, thousands of short ones.  Past that the best name found so far is
// the suggestion.
constexpr std::size_t kSuggestionCells = std::size_t{1} << 18;

}  // namespace

std::size_t editDistanceCells() { return g_editDistanceCells; }

int editDistance(std::string_view a, std::string_view b) {
  DistanceRows rows;
  return boundedDistance(a, b, static_cast<int>(std::max(a.size(), b.size())), rows);
}

std::string closestName(std::string_view name, const std::vector<std::string>& candidates,
                        bool caseless) {
  std::string key = caseless ? upper(name) : std::string(name);
  // A short name is close only to a name one edit away; a longer one to two.
  int limit = key.size() <= 3 ? 1 : 2;
  std::string best;
  DistanceRows rows;
  const std::size_t start = g_editDistanceCells;
  for (const std::string& c : candidates) {
    if (limit < 0 || g_editDistanceCells - start >= kSuggestionCells) break;
    std::size_t apart = c.size() > key.size() ? c.size() - key.size() : key.size() - c.size();
    if (apart > static_cast<std::size_t>(limit) || c == name) continue;
    int d = boundedDistance(key, caseless ? upper(c) : c, limit, rows);
    if (d <= limit) {
      best = c;
      limit = d - 1;  // only a closer name can take its place
    }
  }
  return best;
}


}  // namespace rfsym::tool
