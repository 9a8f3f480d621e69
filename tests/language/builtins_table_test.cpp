// The language's table of built-ins and the page that documents them hold
// the same names in the same order, each with the same one-line value.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "language/builtins.h"

namespace rfsym::testing {
namespace {

struct DocumentedRow {
  std::string name, value;
};

// The rows "| `NAME` | arguments | value | example |" of the page's table,
// the value without its code marks.
std::vector<DocumentedRow> documentedBuiltins() {
  std::ifstream in(std::string(RFSYM_FIXTURES) + "/../../docs/language.md");
  std::vector<DocumentedRow> rows;
  const std::regex row(R"(^\| `([A-Z0-9_]+)` \| [^|]* \| ([^|]*) \| [^|]* \|$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, row)) continue;
    std::string value = m[2];
    value.erase(std::remove(value.begin(), value.end(), '`'), value.end());
    rows.push_back({m[1], value});
  }
  return rows;
}

TEST(BuiltinTable, IsThePagesTableRowForRow) {
  std::vector<DocumentedRow> page = documentedBuiltins();
  ASSERT_EQ(page.size(), kBuiltinCount) << "docs/language.md documents another set of built-ins";
  for (std::size_t i = 0; i < kBuiltinCount; ++i) {
    SCOPED_TRACE(page[i].name);
    EXPECT_EQ(std::string(kBuiltins[i].name), page[i].name);
    EXPECT_EQ(std::string(kBuiltins[i].summary), page[i].value);
  }
}

}  // namespace
}  // namespace rfsym::testing
