// sens and corners run as the tool: derivatives against their closed forms,
// the known worst corner, charts, the forms of the answer, and what each
// refuses.  The file is never changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace rfsym::tool {
namespace {

using testing::hasLine;
using testing::listingMismatch;
using testing::occurrences;
using testing::Output;
using testing::readFile;
using testing::runTool;
using testing::TempDir;

// y = a^3/b: dy/da = 3a^2/b = 2.4, dy/db = -a^3/b^2 = -0.32, normalised 3
// and -1.  w = a*FREQ(): dw/da = FREQ.  c = 2*a follows a as an
// expression, but is held where it is as an input.
constexpr const char* kModel =
    "a = 2\nb = 5\nc = 2*a\ny = a^3/b\nw = a*FREQ()\nu = c + a\nz = SQRT(a - 3)\n";

double numberAfter(const std::string& text, const std::string& key) {
  std::size_t at = text.find(key);
  if (at == std::string::npos) return NAN;
  return std::stod(text.substr(at + key.size()));
}

// The JSON object of one output and input pair, as the tool writes it.
std::string pairJson(const std::string& json, const std::string& output, const std::string& input) {
  std::string head = "{\"output\": \"" + output + "\", \"input\": \"" + input + "\"";
  std::size_t at = json.find(head);
  if (at == std::string::npos) return {};
  return json.substr(at, json.find('}', at) - at + 1);
}

TEST(ToolSens, DerivativesMatchTheirClosedForms) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  Output r = runTool({"sens", "-s", file, "-f", "3", "--inputs", "a,b,c", "--outputs", "y,w,u", "--format", "json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  struct Case {
    const char *output, *input;
    double derivative, normalized;
  };
  const Case cases[] = {
      {"y", "a", 2.4, 3.0},        {"y", "b", -0.32, -1.0}, {"w", "a", 3.0, 1.0},
      {"w", "b", 0.0, 0.0},        {"u", "a", 1.0, 2.0 / 6.0},  // c is held: u moves with a alone
      {"u", "c", 1.0, 4.0 / 6.0},
  };
  for (const Case& c : cases) {
    std::string pair = pairJson(r.out, c.output, c.input);
    ASSERT_FALSE(pair.empty()) << c.output << " by " << c.input << "\n" << r.out;
    EXPECT_NEAR(numberAfter(pair, "\"derivative\": "), c.derivative, 1e-8) << pair;
    EXPECT_NEAR(numberAfter(pair, "\"normalized\": "), c.normalized, 1e-8) << pair;
  }
  EXPECT_EQ(readFile(file), kModel);
}

TEST(ToolSens, TextAndCsvFormsAndAnOutputThatIsNoNumber) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  Output text = runTool({"sens", "-s", file, "--inputs", "a", "--outputs", "y,z"});
  EXPECT_EQ(text.exit, 1);  // z has no derivative
  EXPECT_TRUE(hasLine(text.out, {"y", "a", "2.4", "3"})) << text.out;
  EXPECT_TRUE(hasLine(text.out, {"z", "a", "-", "-"})) << text.out;
  Output csv = runTool({"sens", "-s", file, "--inputs", "a", "--outputs", "y,z", "--format", "csv"});
  EXPECT_TRUE(hasLine(csv.out, {"output,input,input_value,output_value,derivative,normalized"})) << csv.out;
  EXPECT_TRUE(hasLine(csv.out, {"y,a,2,1.6,2.4"})) << csv.out;
  EXPECT_TRUE(hasLine(csv.out, {"z,a,2,,,"})) << csv.out;
  Output json = runTool({"sens", "-s", file, "--inputs", "a", "--outputs", "z", "--format", "json"});
  std::string pair = pairJson(json.out, "z", "a");
  EXPECT_NE(pair.find("\"derivative\": null"), std::string::npos) << pair;
  EXPECT_NE(pair.find("\"reason\": \"z is no number"), std::string::npos) << pair;
}

TEST(ToolSens, TheBarChartHasABarPerInputAndOutput) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  std::string svg = dir.path("s.svg"), png = dir.path("s.png");
  ASSERT_EQ(runTool({"sens", "-s", file, "--inputs", "a,b", "--outputs", "y,u", "--plot", svg}).exit, 0);
  std::string chart = readFile(svg);
  EXPECT_EQ(occurrences(chart, "class=\"bar\""), 4);
  EXPECT_NE(chart.find("<title>y by b: -1</title>"), std::string::npos) << chart;
  ASSERT_EQ(runTool({"sens", "-s", file, "--inputs", "a", "--outputs", "y", "--plot", png}).exit, 0);
  EXPECT_EQ(readFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(ToolSens, RefusesWhatItCannotDifferentiate) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string says;
  };
  const Case cases[] = {
      {{"--inputs", "aa", "--outputs", "y"}, 1, "no symbol 'aa'"},
      {{"--inputs", "a", "--outputs", "yy"}, 1, "no symbol 'yy'"},
      {{"--inputs", "z", "--outputs", "y"}, 1, "input 'z' has no value"},
      {{"--inputs", "a,a", "--outputs", "y"}, 2, "named twice"},
      {{"--inputs", "a", "--outputs", "y", "--step", "0"}, 2, "--step"},
      {{"--inputs", "a", "--outputs", "y", "--step", "0.5"}, 2, "--step"},
      {{"--inputs", "a", "--outputs", "y", "--plot", dir.path("s.gif")}, 2, ".svg or .png"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"sens", "-s", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Output r = runTool(args);
    EXPECT_EQ(r.exit, c.exit) << c.says << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  EXPECT_FALSE(testing::fileExists(dir.path("s.gif")));
}

// The values go into the set exactly: a 15-digit text of 1/3 or of
// 0.1+0.2 would leave y and g a few 1e-16 off 0.
TEST(ToolAnalysis, ValuesGoInExactly) {
  TempDir dir;
  std::string file = dir.write("x.sym", "a = 1/3 ; held as a number\ny = a*3 - 1\n");
  Output sens = runTool({"sens", "-s", file, "--inputs", "a", "--outputs", "y", "--format", "json"});
  ASSERT_EQ(sens.exit, 0) << sens.err;
  EXPECT_NE(sens.out.find("{\"name\": \"y\", \"value\": 0}"), std::string::npos) << sens.out;
  EXPECT_NEAR(numberAfter(pairJson(sens.out, "y", "a"), "\"derivative\": "), 3.0, 1e-8) << sens.out;

  file = dir.write("g.sym", "p = 0\ng = p - (0.1+0.2)\n");
  Output corners = runTool({"corners", "-s", file, "--vary", "p=0.1:0.30000000000000004", "--outputs", "g",
                            "--format", "csv"});
  ASSERT_EQ(corners.exit, 0) << corners.err;
  EXPECT_TRUE(hasLine(corners.out, {"g,max,0,0.3"})) << corners.out;
}

TEST(ToolCorners, FindTheKnownWorstCorner) {
  TempDir dir;
  // g = p*q - r: lowest at p=-1, q=2, r=3 (-5), highest at p=2, q=2, r=0 (4).
  std::string model = "p = 0\nq = 0\nr = 0\ng = p*q - r\n";
  std::string file = dir.write("c.sym", model);
  Output text = runTool({"corners", "-s", file, "--vary", "p=-1:2", "--vary", "q=-1:2,r=0:3", "--outputs", "g"});
  ASSERT_EQ(text.exit, 0) << text.err;
  EXPECT_TRUE(hasLine(text.out, {"8 corners of p=-1:2 q=-1:2 r=0:3"})) << text.out;
  EXPECT_TRUE(hasLine(text.out, {"g", "min", "-5", "p=-1 q=2 r=3"})) << text.out;
  EXPECT_TRUE(hasLine(text.out, {"g", "max", "4", "p=2 q=2 r=0"})) << text.out;
  Output csv = runTool({"corners", "-s", file, "--vary", "p=-1:2,q=-1:2,r=0:3", "--outputs", "g", "--format", "csv"});
  EXPECT_EQ(csv.out, "output,case,value,p,q,r\ng,min,-5,-1,2,3\ng,max,4,2,2,0\n");
  Output json = runTool({"corners", "-s", file, "--vary", "p=-1:2,q=-1:2,r=0:3", "--outputs", "g", "--format", "json"});
  EXPECT_NE(json.out.find("{\"output\": \"g\", \"case\": \"min\", \"value\": -5, \"corner\": {\"p\": -1, \"q\": 2, \"r\": 3}}"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(readFile(file), model);
}

TEST(ToolCorners, ACornerNotComputedLeavesTheWorstCaseUnknown) {
  TempDir dir;
  std::string file = dir.write("c.sym", "x = 1\ny = SQRT(x)\nv = x\n");
  Output r = runTool({"corners", "-s", file, "--vary", "x=-1:4", "--outputs", "y,v", "--format", "json"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.out.find("\"output\": \"y\", \"case\": \"min\", \"value\": null, \"reason\": \"not known: at corner x=-1"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"output\": \"v\", \"case\": \"min\", \"value\": -1, \"corner\": {\"x\": -1}}"),
            std::string::npos)
      << r.out;
}

TEST(ToolCorners, RefuseMoreInputsThanAllowedAndRangesOfNoSense) {
  TempDir dir;
  std::string model, sum, vary;
  for (int i = 0; i < 13; ++i) {
    std::string n = "x" + std::to_string(i);
    model += n + " = 0\n";
    sum += (i ? "+" : "") + n;
    vary += (i ? "," : "") + n + "=0:1";
  }
  std::string file = dir.write("k.sym", model + "s = " + sum + "\n");
  Output refused = runTool({"corners", "-s", file, "--vary", vary, "--outputs", "s"});
  EXPECT_EQ(refused.exit, 2);
  EXPECT_NE(refused.err.find("13 varied symbols make 2^13 corners, above --max-inputs 12"), std::string::npos)
      << refused.err;
  Output raised = runTool({"corners", "-s", file, "--vary", vary, "--outputs", "s", "--max-inputs", "13",
                           "--format", "csv"});
  ASSERT_EQ(raised.exit, 0) << raised.err;
  EXPECT_TRUE(hasLine(raised.out, {"s,max,13,1,1,1"})) << raised.out;
  const std::vector<std::string> bad[] = {
      {"--vary", "x0=1:0"}, {"--vary", "x0=1"}, {"--vary", "x0=a:b"}, {"--vary", "=0:1"},
      {"--vary", "x0=0:1", "--max-inputs", "0"}};
  for (const auto& b : bad) {
    std::vector<std::string> args{"corners", "-s", file, "--outputs", "s"};
    args.insert(args.end(), b.begin(), b.end());
    Output r = runTool(args);
    EXPECT_EQ(r.exit, 2) << b[1] << ": " << r.err;
  }
  Output unknown = runTool({"corners", "-s", file, "--vary", "x99=0:1", "--outputs", "s"});
  EXPECT_EQ(unknown.exit, 1);
  EXPECT_NE(unknown.err.find("no symbol 'x99'"), std::string::npos) << unknown.err;
}

// docs/tool.md shows sens and corners on the patch: the listings there are
// what the tool writes.
TEST(ToolAnalysisDocs, TheDocumentedListingsAreTheRealOnes) {
  const std::string source = RFSYM_SOURCE;
  std::string doc = readFile(source + "/docs/tool.md");
  const std::vector<std::string> commands[] = {
      {"sens", "-s", "examples/patch/patch.sym", "-f", "2.45", "--inputs", "er,h", "--outputs", "L,theta"},
      {"corners", "-s", "examples/patch/patch.sym", "-f", "2.45", "--vary", "er=4.2:4.6", "--vary", "h=1.5:1.7",
       "--outputs", "L,theta"}};
  for (const auto& args : commands) EXPECT_EQ(listingMismatch(doc, args, 2, source), "");
}

}  // namespace
}  // namespace rfsym::tool
