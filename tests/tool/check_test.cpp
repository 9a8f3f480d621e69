// rfsym check: one small model per kind of finding, run through the tool,
// and the pieces that place and name a finding.
#include <gtest/gtest.h>

#include "check/check.h"
#include "names/names.h"
#include "tool_runner.h"

namespace rfsym::tool::testing {
namespace {

const std::string kFixtures = RFSYM_CHECK_FIXTURES;

// The tool's output with the fixture directory taken out of the file names.
std::string relative(std::string text) {
  const std::string prefix = kFixtures + "/";
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
    text.erase(at, prefix.size());
  return text;
}

struct CheckCase {
  const char* fixture;
  int exit;
  const char* out;  // the whole listing
};

const CheckCase kCheckCases[] = {
    {"clean.sym", 0, "clean.sym:3:1: info: 'r' is not used by any other symbol\n"},
    {"dropped.sym", 1,
     "dropped.sym:3:1: info: 'r' is not used by any other symbol\n"
     "dropped.sym:4:5: error: the line does not become a symbol: Syntax error (code 4: an "
     "operator stands where an operand is expected)\n"},
    {"order.sym", 1,
     "order.sym:2:3: error: 'eta0' is defined later, on line 3: a symbol can only use the "
     "symbols above it\n"},
    {"cycle.sym", 1,
     "cycle.sym:1:3: error: circular definition: a -> b -> a\n"
     "cycle.sym:3:3: error: circular definition: c -> c\n"},
    {"unknown_function.sym", 1,
     "unknown_function.sym:2:1: info: 'y' is not used by any other symbol\n"
     "unknown_function.sym:2:3: warning: unknown function 'SQTR', taken as 0; did you mean "
     "SQRT?\n"},
    {"undefined.sym", 1,
     "undefined.sym:2:3: error: 'widht' is not defined; did you mean width?\n"
     "undefined.sym:3:3: error: 'EPS' is not defined; did you mean the built-in EPS0, called with "
     "parentheses?\n"
     "undefined.sym:4:5: error: 'PI' is not defined; the built-in PI is called with parentheses\n"},
    {"high_byte.sym", 1,
     "high_byte.sym:1:1: warning: bytes from 0x80 up are blanks to the language and are "
     "removed: '\xce\xb5r' reads as 'r'\n"
     "high_byte.sym:2:1: info: 'y' is not used by any other symbol\n"},
    {"table_missing.sym", 1,
     "table_missing.sym:1:1: info: 'er' is not used by any other symbol\n"
     "table_missing.sym:1:4: warning: FREQTAB(0,1) reads the table file "
     "'table_missing.fr0', which cannot be read: its values are 0\n"},
    {"table_text.sym", 1,
     "table_text.sym:1:1: info: 'er' is not used by any other symbol\n"
     "table_text.fr0:1:1: warning: the line is not numbers ('f'): a header or comment line is "
     "read as a row of zeros\n"},
    {"table_columns.sym", 1,
     "table_columns.sym:2:6: error: FREQTAB(0,2) asks for column 2, but 'table_columns.fr0' "
     "has 1 column after the frequency\n"
     "table_columns.sym:3:1: info: 'loss' is not used by any other symbol\n"},
    {"table_row.sym", 1,
     "table_row.sym:1:1: info: 'er' is not used by any other symbol\n"
     "table_row.sym:1:4: error: FREQTAB(0,1): 'table_row.fr0' is refused: Read frequency file "
     "- Bad file format (code 104)\n"
     "table_row.fr0:3:1: error: the row has 2 numbers and the first row 3: the whole table is "
     "refused\n"},
    {"unused.sym", 0, "unused.sym:3:1: info: 'r' is not used by any other symbol\n"},
};

TEST(ToolCheck, OneFixturePerKindOfFinding) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.fixture);
    Output r = runTool({"check", kFixtures + "/" + c.fixture});
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_EQ(relative(r.out), c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ToolCheck, SeveralFilesOneListingAndJson) {
  Output r = runTool({"check", kFixtures + "/clean.sym", kFixtures + "/order.sym"});
  EXPECT_EQ(r.exit, 1);  // one file with an error makes the whole run fail
  EXPECT_TRUE(hasLine(relative(r.out), {"clean.sym:3:1: info:"}));
  EXPECT_TRUE(hasLine(relative(r.out), {"order.sym:2:3: error:"}));

  Output j = runTool({"check", "--format", "json", kFixtures + "/order.sym"});
  EXPECT_EQ(j.exit, 1);
  EXPECT_EQ(relative(j.out),
            "[\n  {\"file\": \"order.sym\", \"line\": 2, \"column\": 3, \"severity\": \"error\", "
            "\"kind\": \"order\", \"message\": \"'eta0' is defined later, on line 3: a symbol can "
            "only use the symbols above it\"}\n]\n");
  Output none = runTool({"check", "--format", "json", kFixtures + "/missing.sym"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_NE(none.out.find("\"kind\": \"file\""), std::string::npos) << none.out;
  EXPECT_EQ(runTool({"check", "--format", "xml", kFixtures + "/clean.sym"}).exit, 2);
}

// A table argument that is not a number names no table file: the library
// finds no table for it, and so does check.
TEST(ToolCheck, ATableArgumentThatIsNotANumberNamesNoFile) {
  TempDir dir;
  std::string model = dir.write("m.sym", "a=FREQTAB(1e999-1e999,1)\nb=a+FREQTAB(-1e999,1)\n");
  Output r = runTool({"check", model});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find(".fr"), std::string::npos) << r.out;
  // What a run warns of, as show does, and no table file named.
  EXPECT_EQ(r.out, model + ":1:3: warning: 'a' at FREQ 0 (no -f was given): Read frequency file - "
                           "No Structure (code 102)\n" +
                       model + ":2:1: info: 'b' is not used by any other symbol\n" + model +
                       ":2:5: warning: 'b' at FREQ 0 (no -f was given): Read frequency file - No "
                       "Structure (code 102)\n");
}

// A comment may end in a byte from 0x80 up: the library keeps it, and the
// tool must match the stored expression with it to tell which of two lines
// with one name was dropped.
TEST(ToolCheck, ACommentEndingInAHighByteKeepsItsLine) {
  TempDir dir;
  std::string model = dir.write("m.sym", "b=1 ;x\xba\nb=2\n");
  Output show = runTool({"show", model});
  EXPECT_TRUE(hasLine(show.out, {"2", "b=2", "Symbol can not be defined again"})) << show.out;
  EXPECT_FALSE(hasLine(show.out, {"1", "b=1 ;x"})) << show.out;
  Output check = runTool({"check", model});
  EXPECT_EQ(check.out, model + ":1:1: info: 'b' is not used by any other symbol\n" + model +
                           ":2:1: error: the line does not become a symbol: Symbol can not be "
                           "defined again (code 13)\n");
}

TEST(ToolCheck, TheFrequencyOptionReadsTheTablesThere) {
  TempDir dir;
  std::string model = dir.write("m.sym", "er=FREQTAB(0,1)\nr=er*FREQ()\n");
  dir.write("m.fr0", "1 4.4\n2 4.3\n");
  Output r = runTool({"check", "-f", "1.5", model});
  EXPECT_EQ(r.exit, 0) << r.out;
  Output low = runTool({"check", model});  // no -f: the table's own first row
  EXPECT_EQ(low.exit, 0) << low.out;
}

// docs/tool.md shows check on the example with one of every mistake: the
// listing there is what the tool writes.
TEST(ToolCheck, TheDocumentedListingIsTheRealOne) {
  const std::string source = RFSYM_SOURCE;
  std::string doc = readFile(source + "/docs/tool.md");
  const std::string command = "$ rfsym check examples/check/cavity.sym\n";
  std::size_t at = doc.find(command);
  ASSERT_NE(at, std::string::npos);
  at += command.size();
  std::string shown = doc.substr(at, doc.find("```", at) - at);
  Output r = runTool({"check", source + "/examples/check/cavity.sym"});
  EXPECT_EQ(r.exit, 1);
  std::string out = r.out;
  for (std::size_t p = out.find(source + "/"); p != std::string::npos; p = out.find(source + "/", p))
    out.erase(p, source.size() + 1);
  EXPECT_EQ(out, shown);
  Output j = runTool({"check", "--format", "json", source + "/examples/check/cavity.sym"});
  for (const char* kind : {"order", "cycle", "undefined", "unknown-function", "high-byte", "dropped",
                           "table-missing", "table-text", "table-columns", "unused"})
    EXPECT_NE(j.out.find("\"kind\": \"" + std::string(kind) + "\""), std::string::npos) << kind;
}

TEST(CheckPieces, EditDistanceCountsASwapOnce) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  };
  const Case cases[] = {{"SQTR", "SQRT", 1}, {"widht", "width", 1}, {"", "abc", 3},
                        {"kitten", "sitting", 3}, {"eta0", "eta0", 0}, {"ab", "ba", 1}};
  for (const Case& c : cases) EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
}

TEST(CheckPieces, ClosestNameOnlyWhenClose) {
  std::vector<std::string> names{"width", "height", "eta0"};
  EXPECT_EQ(closestName("widht", names, false), "width");
  EXPECT_EQ(closestName("eta", names, false), "eta0");
  EXPECT_EQ(closestName("zzz", names, false), "");
  EXPECT_EQ(closestName("ETA0", names, false), "");  // symbol names keep their case
  EXPECT_EQ(closestName("sqtr", {"SQRT", "SIN"}, true), "SQRT");
}

// count names of 477 characters, alike but for their first letter and their
// last six characters: every comparison of two runs the whole length of the
// names within a distance of two.
std::vector<std::string> longNames(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string digits = std::to_string(100000 + i).substr(1);
    names.push_back(std::string(1, static_cast<char>('a' + i % 26)) + std::string(470, 'w') + "n" +
                    digits);
  }
  return names;
}

// The cells of the edit-distance tables one closestName call computes.
std::size_t suggestionCells(const std::string& name, const std::vector<std::string>& names) {
  std::size_t before = editDistanceCells();
  closestName(name, names, false);
  return editDistanceCells() - before;
}

TEST(CheckPieces, ASuggestionCostsLittleWhateverTheNamesAndTheirLength) {
  const std::string typo = "Z" + std::string(470, 'w') + "m99999";  // far from every long name
  std::vector<std::string> hundred = longNames(100);
  // Only the band of cells within two edits of the diagonal is worked out.
  EXPECT_LE(suggestionCells(typo, hundred), hundred.size() * 5 * (typo.size() + 1));
  // And the work of one suggestion has a ceiling: four times the names cost
  // hardly more.
  std::size_t thousand = suggestionCells(typo, longNames(1000));
  EXPECT_LE(suggestionCells(typo, longNames(4000)), thousand + thousand / 2);
  // A name whose length is more than two from every candidate costs nothing.
  EXPECT_EQ(suggestionCells("width", hundred), 0u);
  // What is close is still found among the long names.
  std::string near = hundred[7];
  near[100] = 'x';
  EXPECT_EQ(closestName(near, hundred, false), hundred[7]);
  EXPECT_EQ(closestName("widht", {std::string(300, 'q'), "height", "width"}, false), "width");
}

TEST(CheckPieces, DefinitionColumnsCountTheBlanksAndTheHighBytes) {
  DefinitionText d = readDefinitionText("  Z = eta0 / SQRT( er ) ; eta1 in the comment");
  EXPECT_EQ(d.name, "Z");
  EXPECT_EQ(d.nameColumn, 3);
  EXPECT_EQ(d.expression, "eta0/SQRT(er)");
  ASSERT_EQ(d.uses.size(), 3u);
  EXPECT_EQ(d.uses[0].name, "eta0");
  EXPECT_EQ(d.uses[0].column, 7);
  EXPECT_TRUE(d.uses[1].call);
  EXPECT_EQ(d.uses[2].column, 20);
  EXPECT_EQ(d.highByteColumn, 0);

  DefinitionText h = readDefinitionText("x=2*\xce\xb5r+1e-3 ;\xc2\xb0 in the comment is fine");
  EXPECT_EQ(h.highByteColumn, 5);
  EXPECT_EQ(h.highByteWord, "\xce\xb5r");
  ASSERT_EQ(h.uses.size(), 1u);  // 1e-3 is one number
  EXPECT_EQ(h.uses[0].name, "r");
}

TEST(CheckPieces, JsonStringsEscapeQuotesAndControls) {
  Finding f{"a\"b.sym", 2, 3, Severity::Warning, "k", "tab\there \\ done"};
  EXPECT_EQ(findingsJson({f}),
            "[\n  {\"file\": \"a\\\"b.sym\", \"line\": 2, \"column\": 3, \"severity\": "
            "\"warning\", \"kind\": \"k\", \"message\": \"tab\\u0009here \\\\ done\"}\n]\n");
  EXPECT_EQ(findingsJson({}), "[]\n");
}

}  // namespace
}  // namespace rfsym::tool::testing
