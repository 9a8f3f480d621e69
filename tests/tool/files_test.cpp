// The tool run as a process on symbol files: show, deps, set, rm, sweep with
// its chart, and the interactive session driven through stdin.
#include <gtest/gtest.h>

#include "tool_runner.h"

namespace rfsym::tool::testing {
namespace {

constexpr const char* kHeader = ">  -1  -1  -1  -1  -1\r\n";

// ---- show ---------------------------------------------------------------------

// A file with every way a line can fail to define, and the table it needs.
constexpr const char* kBrokenFile =
    ">  3  1  2  0  5\r\n"    // 1: positions 1, 2, 0, 3, 4
    "a=2\r\n"                 // 2
    "b=a*c\r\n"               // 3: c stands further down
    "c=3\r\n"                 // 4
    "x-y=3\r\n"               // 5
    "a=5\r\n"                 // 6: a again
    "; a comment line\r\n"    // 7: not a symbol, and not reported
    "d=c*b\r\n"               // 8: b was dropped
    "e=LOG(0)\r\n"            // 9
    "g=LOG10(FREQTAB(0,1)-4)\r\n"  // 10: defines only with its frequency table
    "k=g*q\r\n"               // 11: q, not g, is what is missing
    " >1 2\r\n"               // 12: a blank before ">" makes it no header
    "foo\r\n"                 // 13
    "\r\n"                    // 14: empty, not reported
    "n=zz\r\n"                // 15: dropped, while the next n is kept
    "n=1\r\n";                // 16

TEST(ToolShow, ListsTheSymbolsAndWhyEachDroppedLineDropped) {
  TempDir dir;
  std::string file = dir.write("set.sym", kBrokenFile);
  dir.write("set.fr0", "0 4.5\n10 4.3\n");
  Output r = runTool({"show", file});
  ASSERT_EQ(r.exit, 1) << r.err;  // it lists dropped lines
  EXPECT_TRUE(hasLine(r.out, {"set.sym: 5 symbols, unit codes 2 3 1 0 5"})) << r.out;
  // e fails only where it is read: it is kept, and said to have no value.
  const std::vector<std::string> kept[] = {{"0", "a", "2"},
                                           {"1", "c", "3"},
                                           {"2", "e", "LOG(0)"},
                                           {"3", "g", "LOG10(FREQTAB(0,1)-4)"},
                                           {"4", "n", "1"}};
  for (const auto& row : kept) {
    SCOPED_TRACE(row[1]);
    EXPECT_TRUE(hasLine(r.out, {row[0], row[1], row[2]})) << r.out;
  }
  struct Dropped {
    const char* line;
    const char* text;
    const char* reason;
  };
  const Dropped dropped[] = {
      {"3", "b=a*c", "Symbol 'c' is not defined (code 7)"},
      {"5", "x-y=3", "Symbol name error (code 24)"},
      {"6", "a=5", "Symbol can not be defined again (code 13)"},
      {"8", "d=c*b", "Symbol 'b' is not defined"},
      {"11", "k=g*q", "Symbol 'q' is not defined"},
      {"12", ">1 2", "Symbol name error"},
      {"13", "foo", "code 3"},
      {"15", "n=zz", "Symbol 'zz' is not defined"},
  };
  EXPECT_TRUE(hasLine(r.out, {"8 lines of the file did not become symbols"})) << r.out;
  EXPECT_TRUE(hasLine(r.err, {":9:1: warning: 'e' has no value where the file was read",
                              "Argument out of range (code 23)"}))
      << r.err;
  for (const Dropped& d : dropped) {
    SCOPED_TRACE(d.text);
    EXPECT_TRUE(hasLine(r.out, {d.line, d.text, d.reason})) << r.out;
  }
  EXPECT_FALSE(hasLine(r.out, {"comment line"}));
  EXPECT_FALSE(hasLine(r.out, {"16", "n=1"}));
}

// The last definition has no line break after it. It must still reach the listing with its value,
// 1+1 = 2, and a clean read must give exit 0.
TEST(ToolShow, AnUnendedLastLineIsListedOrReportedNeverLost) {
  TempDir dir;
  std::string file = dir.write("u.sym", std::string(kHeader) + "a=1\r\nlast=a+1");
  Output r = runTool({"show", file});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(hasLine(r.out, {"u.sym: 2 symbols"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"1", "last", "2", "a+1"})) << r.out;  // the library reads it
  EXPECT_FALSE(hasLine(r.out, {"did not become"})) << r.out;
}

TEST(ToolShow, AnUnendedLastLineThatDropsIsReportedWithTheLibrarysReason) {
  TempDir dir;
  std::string file = dir.write("v.sym", std::string(kHeader) + "a=1\r\nlast=zz");
  Output r = runTool({"show", file});
  ASSERT_EQ(r.exit, 1) << r.err;  // it lists a dropped line
  // The count of one takes the singular wording, unlike the plural asked for in the test with nine
  // dropped lines.
  EXPECT_TRUE(hasLine(r.out, {"1 line of the file did not become a symbol"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"3", "last=zz", "Symbol 'zz' is not defined"})) << r.out;
}

// The -f option sets FREQ before the values are computed, so erf shows its table value at 2.
// Value, expression and comment are separate pieces of the row, which is why h is expected to show
// 1.6 twice.
TEST(ToolShow, ShowsValuesAtTheFrequencyAndSplitsComments) {
  std::string patch = std::string(RFSYM_EXAMPLES) + "/patch/patch.sym";
  Output r = runTool({"show", patch, "-f", "2"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(hasLine(r.out, {"at FREQ 2"}));
  EXPECT_TRUE(hasLine(r.out, {"erf", "4.46", "FREQTAB(0,1)", "measured permittivity"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"h", "1.6", "1.6", "substrate height, mm"})) << r.out;
  EXPECT_FALSE(hasLine(r.out, {"did not become"})) << r.out;
}

TEST(ToolShow, ReportsASetThatNoLongerRecalculates) {
  TempDir dir;
  // Reading stores a division by zero as 0; the recalculation then fails on it.
  std::string file = dir.write("z.sym", std::string(kHeader) + "a=1\r\nz=1/0\r\n");
  Output r = runTool({"show", file});
  EXPECT_EQ(r.exit, 0);
  // The 0 the library holds for z is no value: it shows as not computed.
  EXPECT_TRUE(hasLine(r.out, {"a", "1", "1"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"z", "-", "1/0"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"not computed", "'z' (line 3) does not recalculate at FREQ 0",
                              "code 8: division by zero"}))
      << r.out;
  EXPECT_TRUE(hasLine(r.err, {"warning", "does not recalculate", "code 8: division by zero"})) << r.err;
}

TEST(ToolShow, RefusesWhatIsNoReadableFile) {
  TempDir dir;
  const std::string missing = dir.path("missing.sym");
  Output r = runTool({"show", missing});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "rfsym: error: cannot read '" + missing + "': No such file or directory\n");
  Output folder = runTool({"show", dir.path("")});
  EXPECT_EQ(folder.exit, 1);
  EXPECT_NE(folder.err.find("not a regular file"), std::string::npos) << folder.err;
}

// ---- deps ---------------------------------------------------------------------

TEST(ToolDeps, ListsDirectAndTransitiveUsers) {
  TempDir dir;
  // The name a is also the start of ab, so a search by plain text would wrongly count c=b+ab as a
  // direct user of a. The real path from a to c goes through b.
  std::string file =
      dir.write("d.sym", std::string(kHeader) + "a=1\r\nab=2\r\nb=a*2\r\nc=b+ab\r\nd=a+c\r\ne=5\r\n");
  struct Expect {
    const char* name;
    const char* out;
  };
  // The transitive list includes the direct users and keeps file order. For a, b and d are direct
  // and c comes in through b, which gives b, c, d.
  const Expect cases[] = {
      {"a", "direct (2): b, d\ntransitive (3): b, c, d\n"},
      {"ab", "direct (1): c\ntransitive (2): c, d\n"},
      {"c", "direct (1): d\ntransitive (1): d\n"},
      {"e", "direct (0): none\ntransitive (0): none\n"},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.name);
    Output r = runTool({"deps", file, c.name});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, c.out);
  }
  // An unknown name is an error, unlike e, which exists without users and gives exit 0 with two
  // empty lists.
  Output missing = runTool({"deps", file, "zz"});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find("no symbol 'zz'"), std::string::npos);
}

// ---- set and rm -----------------------------------------------------------------

constexpr const char* kEditFile =
    ">  -1  -1  -1  -1  -1\r\n"
    "a=2\r\n"
    "b=1/a\r\n"
    "c=b*4 ;quarter\r\n";

// One edit, the exit it must give, and the file afterwards (null: unchanged).
struct Edit {
  // The first element is the command. The test puts the file name between it and the remaining
  // arguments.
  std::vector<std::string> args;  // after the file name
  int exit;
  const char* after;
  // Success is compared with the whole of stdout, failure only with a part of stderr.
  const char* said;  // on stdout when it succeeds, on stderr when it fails
};

// Changes in one command apply in order, and the file is written only if they all succeed. With
// a=3 and b=q the first change is good, yet the second leaves the old bytes in place. Removing c
// then b works because c was b's only user, while b then c stops at b. Untouched lines keep their
// spelling, such as the blank before ;quarter, but a new line is stored without the blanks of its
// expression.
TEST(ToolEdit, ChangesTheFileOnlyWhenEveryChangeHolds) {
  // With a=2, b is 0.5 and c is 2, so d = c+a reports 4. Setting a=0 is refused because of b=1/a,
  // although a=0 is a valid definition taken alone.
  const Edit edits[] = {
      {{"set", "a=4"}, 0, ">  -1  -1  -1  -1  -1\r\na=4\r\nb=1/a\r\nc=b*4 ;quarter\r\n", "a = 4\n"},
      {{"set", "d = c+a ;sum"}, 0,
       ">  -1  -1  -1  -1  -1\r\na=2\r\nb=1/a\r\nc=b*4 ;quarter\r\nd=c+a;sum\r\n", "d = 4\n"},
      {{"set", "a=1", "b=a*3"}, 0, ">  -1  -1  -1  -1  -1\r\na=1\r\nb=a*3\r\nc=b*4 ;quarter\r\n",
       "a = 1\nb = 3\n"},
      {{"set", "a=0"}, 1, nullptr, "division by zero"},
      {{"set", "b=zz"}, 1, nullptr, "Symbol 'zz' is not defined"},
      {{"set", "a=3", "b=q"}, 1, nullptr, "cannot set 'b=q'"},
      {{"set", "a=c"}, 1, nullptr, "cannot set 'a=c'"},  // c stands after a
      {{"set", "x-y=1"}, 1, nullptr, "Symbol name error"},
      {{"set", "noequals"}, 1, nullptr, "NAME=EXPRESSION"},
      {{"rm", "c"}, 0, ">  -1  -1  -1  -1  -1\r\na=2\r\nb=1/a\r\n", "removed c\n"},
      {{"rm", "c", "b"}, 0, ">  -1  -1  -1  -1  -1\r\na=2\r\n", "removed c\nremoved b\n"},
      {{"rm", "a"}, 1, nullptr, "Symbol can not be deleted (code 16); used by b"},
      {{"rm", "b", "c"}, 1, nullptr, "used by c"},
      {{"rm", "zz"}, 1, nullptr, "no symbol 'zz'"},
  };
  for (const Edit& e : edits) {
    std::string trace;
    for (const std::string& a : e.args) trace += a + " ";
    SCOPED_TRACE(trace);
    // A fresh folder for each edit keeps one case's result from becoming the next case's input.
    TempDir dir;
    std::string file = dir.write("e.sym", kEditFile);
    std::vector<std::string> args{e.args[0], file};
    args.insert(args.end(), e.args.begin() + 1, e.args.end());
    Output r = runTool(args);
    EXPECT_EQ(r.exit, e.exit) << r.err;
    // A null result stands for the original text, so a refused edit is checked byte for byte as
    // well.
    EXPECT_EQ(readFile(file), e.after ? e.after : kEditFile);
    if (e.exit == 0) {
      EXPECT_EQ(r.out, e.said);
    }
    if (e.exit != 0) {
      EXPECT_NE(r.err.find(e.said), std::string::npos) << r.err;
    }
  }
}

TEST(ToolEdit, KeepsTheLinesTheLibraryDroppedAndSaysWhy) {
  TempDir dir;
  std::string file = dir.write("g.sym", std::string(kHeader) + "a=1\r\nb=zz\r\n");
  Output r = runTool({"set", file, "a=2"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(hasLine(r.err, {"g.sym:3:1: warning: 'b=zz' did not become a symbol", "Symbol 'zz' is not defined",
                              "it stays in the file"}))
      << r.err;
  EXPECT_EQ(readFile(file), std::string(kHeader) + "a=2\r\nb=zz\r\n");
}

TEST(ToolEdit, KeepsCommentLinesWithoutAWord) {
  TempDir dir;
  std::string file = dir.write("c.sym", std::string(kHeader) + "; made by hand\r\na=1\r\n");
  Output r = runTool({"set", file, "a=2"});
  EXPECT_EQ(r.exit, 0);
  // A comment defines nothing but is not a dropped line, so even a warning here would be wrong.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(file), std::string(kHeader) + "; made by hand\r\na=2\r\n");
}

// Without --create a mistyped path must not leave a new file behind. With it, the new file gets
// the default header and the definitions in argument order, so b can use the a given just before
// it.
TEST(ToolEdit, AMissingFileIsCreatedOnlyWhenAskedFor) {
  TempDir dir;
  std::string file = dir.path("new.sym");
  Output refused = runTool({"set", file, "a=1"});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_FALSE(fileExists(file));
  Output created = runTool({"set", file, "a=1", "b=a+1", "--create"});
  EXPECT_EQ(created.exit, 0) << created.err;
  EXPECT_EQ(readFile(file), std::string(kHeader) + "a=1\r\nb=a+1\r\n");
  // Removing from a file that does not exist fails too, and must not create an empty one on the
  // way.
  Output removing = runTool({"rm", dir.path("absent.sym"), "a"});
  EXPECT_EQ(removing.exit, 1);
  EXPECT_FALSE(fileExists(dir.path("absent.sym")));
}

TEST(ToolEdit, RecalculatesAtTheGivenFrequency) {
  TempDir dir;
  // At FREQ 0 the file reads l as 0 and every change then fails on it.
  std::string file = dir.write("f.sym", std::string(kHeader) + "a=1\r\nl=300/FREQ()\r\n");
  Output atZero = runTool({"set", file, "a=2"});
  EXPECT_EQ(atZero.exit, 1);
  EXPECT_NE(atZero.err.find("division by zero"), std::string::npos) << atZero.err;
  // At FREQ 10 the expression gives 300/10 = 30, so the change to a holds. The frequency serves
  // only the calculation; the saved file differs from the old one in a's line alone.
  Output atTen = runTool({"set", file, "a=2", "-f", "10"});
  EXPECT_EQ(atTen.exit, 0) << atTen.err;
  EXPECT_EQ(readFile(file), std::string(kHeader) + "a=2\r\nl=300/FREQ()\r\n");
}

// ---- sweep ----------------------------------------------------------------------

constexpr const char* kSweepFile = ">  -1  -1  -1  -1  -1\r\na=FREQ()*2\r\nb=a+1\r\n";

TEST(ToolSweep, PrintsTheChosenSymbolsAtEachFrequency) {
  TempDir dir;
  std::string file = dir.write("s.sym", kSweepFile);
  struct Expect {
    std::vector<std::string> args;
    const char* out;
  };
  const Expect cases[] = {
      {{"--from", "1", "--to", "3", "--points", "3", "--csv"}, "FREQ,a,b\n1,2,3\n2,4,5\n3,6,7\n"},
      {{"--from", "1", "--to", "100", "--points", "3", "--log", "--csv", "--symbols", "a"},
       "FREQ,a\n1,2\n10,20\n100,200\n"},
      {{"--from", "3", "--to", "1", "--points", "3", "--csv", "--symbols", "b,a"},
       "FREQ,b,a\n3,7,6\n2,5,4\n1,3,2\n"},
      {{"--from", "2", "--to", "2", "--points", "1", "--csv", "--unit", "GHz", "--model-unit", "GHz"},
       "FREQ (GHz),a,b\n2,4,5\n"},
      {{"--from", "0", "--to", "1", "--points", "2", "--symbols", "b"}, "FREQ  b\n   0  1\n   1  3\n"},
      {{"--from", "0.1", "--to", "0.3", "--points", "3", "--csv", "--digits", "3", "--symbols", "a"},
       "FREQ,a\n0.1,0.2\n0.2,0.4\n0.3,0.6\n"},
  };
  for (const Expect& c : cases) {
    std::vector<std::string> args{"sweep", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.out);
    Output r = runTool(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ToolSweep, MarksThePointsWhereTheSetFails) {
  TempDir dir;
  std::string file = dir.write("l.sym", std::string(kHeader) + "r=LOG(FREQ()-2)\r\nq=r+1\r\n");
  Output table = runTool({"sweep", file, "--from", "4", "--to", "1", "--points", "4", "--digits", "3"});
  EXPECT_EQ(table.exit, 1);
  EXPECT_EQ(table.out,
            "FREQ      r     q\n"
            "   4  0.693  1.69\n"
            "   3      0     1\n"
            "   2      -     -\n"
            "   1      -     -\n");
  EXPECT_TRUE(hasLine(table.err, {"at FREQ 2 and 1 more point,", "does not recalculate",
                                  "Argument out of range"}))
      << table.err;
  Output csv = runTool({"sweep", file, "--from", "3", "--to", "2", "--points", "2", "--csv"});
  EXPECT_EQ(csv.out, "FREQ,r,q\n3,0,1\n2,,\n");
}

TEST(ToolSweep, RefusesBadRequestsAndWritesNothing) {
  TempDir dir;
  std::string file = dir.write("s.sym", kSweepFile);
  std::string svg = dir.path("out.svg");
  struct Expect {
    std::vector<std::string> args;
    int exit;
    const char* err;
  };
  // An unknown symbol depends on the file's contents and gives exit 1. The other requests are
  // wrong in themselves and give exit 2.
  const Expect cases[] = {
      {{"--from", "1", "--to", "2", "--symbols", "a,zz"}, 1, "no symbol 'zz'"},
      {{"--from", "1", "--to", "2", "--points", "0"}, 2, "--points must be 1 or more"},
      {{"--from", "0", "--to", "2", "--log"}, 2, "--log needs frequencies above 0"},
      {{"--from", "1", "--to", "2", "--digits", "30"}, 2, "--digits"},
      {{"--from", "x", "--to", "2"}, 2, "not a number"},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.err);
    // A chart is requested in each case, so that the test can tell a refusal made before any
    // output from one that leaves a file behind.
    std::vector<std::string> args{"sweep", file, "--plot", svg};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Output r = runTool(args);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fileExists(svg));
  }
  Output missing = runTool({"sweep", dir.path("none.sym"), "--from", "1", "--to", "2"});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

// xmllint's answer to an XPath query on file, without its line break.
std::string xpath(const std::string& file, const std::string& query) {
  std::string answer = runProgram(RFSYM_XMLLINT, {"--xpath", query, file}).out;
  // A query may print nothing, and back() on an empty string is undefined, so the emptiness test
  // has to come first.
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

TEST(ToolSweep, WritesAChartWithOnePathPerSymbol) {
  if (std::string(RFSYM_XMLLINT).empty()) GTEST_SKIP() << "xmllint is not installed";
  std::string patch = std::string(RFSYM_EXAMPLES) + "/patch/patch.sym";
  TempDir dir;
  std::string svg = dir.path("patch.svg");
  Output r = runTool({"sweep", patch, "--from", "1", "--to", "6", "--points", "51", "--symbols",
                   "erf,eff,tand", "--unit", "GHz", "--model-unit", "GHz", "--plot", svg});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(occurrences(r.out, "\n"), 52);  // the heading and one row per point
  EXPECT_EQ(runProgram(RFSYM_XMLLINT, {"--noout", svg}).exit, 0);
  EXPECT_EQ(xpath(svg, "count(//*[local-name()='path'])"), "3");
  std::string colours[3];
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i + 1);
    colours[i] = xpath(svg, "string((//*[local-name()='path'])[" + n + "]/@stroke)");
    EXPECT_EQ(xpath(svg, "string((//*[local-name()='path'])[" + n + "]/*[local-name()='title'])"),
              std::vector<std::string>({"erf", "eff", "tand"})[static_cast<std::size_t>(i)]);
    // 51 points: one move and fifty lines.
    std::string d = xpath(svg, "string((//*[local-name()='path'])[" + n + "]/@d)");
    EXPECT_EQ(occurrences(d, "M"), 1);
    EXPECT_EQ(occurrences(d, "L"), 50);
  }
  EXPECT_NE(colours[0], colours[1]);
  EXPECT_NE(colours[1], colours[2]);
  EXPECT_NE(colours[0], colours[2]);
  std::string texts = xpath(svg, "string(//*[local-name()='svg'])");
  for (const char* label : {"FREQ (GHz)", "patch.sym", "erf", "eff", "tand"})
    EXPECT_NE(texts.find(label), std::string::npos) << label;
  if (!std::string(RFSYM_RSVG).empty()) {
    EXPECT_EQ(runProgram(RFSYM_RSVG, {svg, "-o", dir.path("patch.png")}).exit, 0);
  }
}

TEST(ToolSweep, WritesJsonAndRefusesAChartOfAnotherKind) {
  TempDir dir;
  std::string file = dir.write("s.sym", kSweepFile);
  Output json = runTool({"sweep", file, "--from", "1", "--to", "2", "--points", "2", "--format", "json"});
  EXPECT_EQ(json.exit, 0) << json.err;
  EXPECT_EQ(json.out, "[\n  {\"FREQ\": 1, \"a\": 2, \"b\": 3},\n  {\"FREQ\": 2, \"a\": 4, \"b\": 5}\n]\n");
  std::string failing = dir.write("l.sym", std::string(kHeader) + "r=LOG(FREQ()-2)\r\n");
  Output gap = runTool({"sweep", failing, "--from", "3", "--to", "2", "--points", "2", "--format", "json"});
  EXPECT_EQ(gap.out,
            "[\n  {\"FREQ\": 3, \"r\": 0},\n  {\"FREQ\": 2, \"r\": null, \"null-reasons\": {\"r\": \"not computed\"}}\n]\n");
  for (const char* name : {"chart.pdf", "chart", "chart.svg.txt"}) {
    SCOPED_TRACE(name);
    Output r = runTool({"sweep", file, "--from", "1", "--to", "2", "--plot", dir.path(name)});
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("written as .svg or .png"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fileExists(dir.path(name)));
  }
}

TEST(ToolSweep, APngNameGetsARealPng) {
  std::string patch = std::string(RFSYM_EXAMPLES) + "/patch/patch.sym";
  TempDir dir;
  // The upper-case extension checks that the kind is chosen without regard to case.
  std::string png = dir.path("patch.PNG");
  Output r = runTool({"sweep", patch, "--from", "1", "--to", "6", "--points", "26", "--symbols",
                      "erf,tand", "--unit", "GHz", "--plot", png});
  ASSERT_EQ(r.exit, 0) << r.err;
  std::string bytes = readFile(png);
  // This must stop the test on failure, because the checks below index as far as byte 23.
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The IHDR chunk: width and height, big-endian, after the signature and its header.
  auto word = [&](std::size_t at) {
    // Plain char may be signed, and a byte from 0x80 up would then spread ones over the higher
    // bits. The casts prevent that: bytes 00 00 03 C0 give 3*256 + 192 = 960.
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  // The signature takes bytes 0 to 7 and the chunk's length 8 to 11, which puts the type at 12,
  // the width at 16 and the height at 20.
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(word(16), 960u);
  EXPECT_GT(word(20), 540u);  // erf and tand differ far more than tenfold: two panels
}

TEST(ToolSweep, NamesTheSymbolOfAWarningAndStrictFailsOnIt) {
  TempDir dir;
  std::string file = dir.write("w.sym", std::string(kHeader) + "a=1\r\nw = a + FREQTAB(3, 1)\r\n");
  std::vector<std::string> args{"sweep", file, "--from", "1", "--to", "2", "--points", "2", "--csv"};
  Output r = runTool(args);
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "FREQ,a,w\n1,1,1\n2,1,1\n");
  EXPECT_TRUE(hasLine(r.err, {"rfsym: " + file + ":3:9: warning: at FREQ 1 and 1 more point, symbol 'w', line 3:",
                              "(code 101: the table file cannot be opened, ", "w.fr3)"}))
      << r.err;
  EXPECT_NE(r.err.find("\n  w = a + FREQTAB(3, 1)\n          ^\n"), std::string::npos) << r.err;
  args.push_back("--strict");
  Output strict = runTool(args);
  EXPECT_EQ(strict.exit, 1);
  EXPECT_TRUE(hasLine(strict.err, {"rfsym: " + file + ":3:9: error: at FREQ 1", "symbol 'w', line 3"})) << strict.err;
}

TEST(ToolShow, NamesTheSymbolOfAWarningAndStrictFailsOnIt) {
  TempDir dir;
  std::string file = dir.write("f.sym", std::string(kHeader) + "x = 2\r\ny = x * SQTR(x)\r\n");
  Output r = runTool({"show", file});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err,
            "rfsym: " + file + ":3:9: warning: symbol 'y', line 3: Syntax error (code 20: unknown function SQTR, "
            "taken as 0)\n  y = x * SQTR(x)\n          ^\n");
  Output strict = runTool({"show", "--strict", file});
  EXPECT_EQ(strict.exit, 1);
  EXPECT_TRUE(hasLine(strict.err, {"rfsym: " + file + ":3:9: error: symbol 'y', line 3"})) << strict.err;
  EXPECT_TRUE(hasLine(strict.out, {"y", "0", "x*SQTR(x)"})) << strict.out;  // the listing stays
}

// ---- repl -----------------------------------------------------------------------

TEST(ToolRepl, DefinesEvaluatesDeletesAndSaves) {
  TempDir dir;
  std::string out = dir.path("out.sym");
  // The session must go on after a refused line, so the refusals stand between commands that
  // succeed. FREQ goes from 2 to 3 to show that d is computed anew: first 20, then 30.
  std::string script =
      "a = 2\n"
      "b = a*3 ;triple\n"
      "b*2\n"
      "c = q\n"         // refused: q is not defined
      "freq 2\n"
      "d = FREQ()*10\n"
      "freq 3\n"
      "d\n"
      "del a\n"         // refused: b uses it
      "deps a\n"
      "del d\n"
      "save\n"          // refused: the set has no file yet
      "save " + out + "\n"
      "quit\n"
      "a\n";            // never read
  Output r = runTool({"repl"}, script);
  EXPECT_EQ(r.exit, 0);
  // Answers go to stdout and refusals to stderr, so the four refused commands leave no trace in
  // this text. A bare expression prints only its value: b*2 gives 12.
  EXPECT_EQ(r.out,
            "a = 2\nb = 6\n12\nFREQ = 2\nd = 20\nFREQ = 3\n30\n"
            "direct (1): b\ntransitive (1): b\ndeleted d\nsaved\n");
  EXPECT_TRUE(hasLine(r.err, {"error", "Symbol 'q' is not defined"})) << r.err;
  EXPECT_TRUE(hasLine(r.err, {"error", "cannot delete 'a'", "code 16"})) << r.err;
  EXPECT_TRUE(hasLine(r.err, {"error", "not saved", "code 25"})) << r.err;
  // The deleted d and the refused c are absent, and the session's frequency is not stored either.
  EXPECT_EQ(readFile(out), std::string(kHeader) + "a=2\r\nb=a*3;triple\r\n");
}

TEST(ToolRepl, ShowsWhereATypedLineFailed) {
  Output r = runTool({"repl"}, "a = 2\nc = 1 + * 2\nb = a * SQTR(a)\na + zz\n");
  EXPECT_EQ(r.out, "a = 2\nb = 0\n");
  EXPECT_EQ(r.err,
            "rfsym: error: cannot set 'c = 1 + * 2': Syntax error (code 4: an operator stands where an "
            "operand is expected)\n"
            "  c = 1 + * 2\n          ^\n"
            "rfsym: warning: Syntax error (code 20: unknown function SQTR, taken as 0)\n"
            "  b = a * SQTR(a)\n          ^\n"
            "rfsym: error: status 1: Symbol 'zz' is not defined (code 7)\n"
            "  a + zz\n      ^\n"
            "rfsym: warning: unsaved changes dropped\n");
}

TEST(ToolRepl, OpensAFileListsItAndReportsUnsavedChanges) {
  TempDir dir;
  std::string file = dir.write("r.sym", std::string(kHeader) + "w=2\r\nv=w*zz\r\n");
  Output r = runTool({"repl", file}, "list\nw = 5\n(w)\n");
  EXPECT_EQ(r.exit, 0);
  EXPECT_TRUE(hasLine(r.err, {"r.sym:3:1: warning: 'v=w*zz' did not become a symbol", "Symbol 'zz' is not defined"})) << r.err;
  EXPECT_TRUE(hasLine(r.out, {"0", "w", "2", "2"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"w = 5"}));
  EXPECT_TRUE(hasLine(r.out, {"5"}));
  EXPECT_TRUE(hasLine(r.err, {"unsaved changes dropped"})) << r.err;
  EXPECT_EQ(readFile(file), std::string(kHeader) + "w=2\r\nv=w*zz\r\n");
}

// The path given at the start becomes the target of a plain save although no file exists yet. In a
// session opened without a path, the same command is refused.
TEST(ToolRepl, StartsANewFileThatTheFirstSaveWrites) {
  TempDir dir;
  std::string file = dir.path("fresh.sym");
  Output r = runTool({"repl", file}, "k = 4\nsave\n");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "new file " + file + "\nk = 4\nsaved\n");
  EXPECT_EQ(readFile(file), std::string(kHeader) + "k=4\r\n");
}

}  // namespace
}  // namespace rfsym::tool::testing
