// What the tool writes about files and values: names in JSON that give the
// file's bytes back, names on a terminal without their control bytes, CSV
// values as NumPy reads them, a session whose asked-for save failed, and
// files too large to read whole refused before they are read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "io/io.h"
#include "text/text.h"
#include "tool_runner.h"

namespace rfsym::tool::testing {
namespace {

constexpr const char* kHeader = ">  -1  -1  -1  -1  -1\r\n";

TEST(ToolNames, JsonAndTerminalFormsOfNames) {
  struct Case {
    const char* name;
    const char* json;
    const char* terminal;
  };
  const Case cases[] = {
      {"patch.sym", "\"patch.sym\"", "patch.sym"},
      {"m\xff.sym", "\"m\\udcff.sym\"", "m\\xff.sym"},
      {"\xce\xb5r \xe2\x84\xa6", "\"\xce\xb5r \xe2\x84\xa6\"", "\xce\xb5r \xe2\x84\xa6"},
      {"e\x1b[31m", "\"e\\u001b[31m\"", "e\\x1b[31m"},
      {"a\tb\nc\x7f", "\"a\\u0009b\\u000ac\\u007f\"", "a\\x09b\\x0ac\\x7f"},
      {"csi\xc2\x9b", "\"csi\xc2\x9b\"", "csi\\xc2\\x9b"},  // U+009B: a control as UTF-8
      {"\xc0\xaf", "\"\\udcc0\\udcaf\"", "\\xc0\\xaf"},       // an overlong slash
      {"q\"\\", "\"q\\\"\\\\\"", "q\"\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jsonName(c.name), c.json);
    EXPECT_EQ(printable(c.name), c.terminal);
  }
  EXPECT_EQ(printable("line\n  text\t^\x1b", true), "line\n  text\t^\\x1b");
}

// The names the JSON gives, read back as Python reads file names.
std::string namesReadBack(const std::string& json) {
  return runProgram("/usr/bin/python3",
                    {"-c",
                     "import json, os, sys\n"
                     "for f in json.load(sys.stdin): sys.stdout.buffer.write(os.fsencode(f['file']) + b'\\n')"},
                    json)
      .out;
}

TEST(ToolNames, CheckJsonGivesTheFileNameBack) {
  TempDir dir;
  std::string file = dir.write("m\xff\xce\xb5\x01.sym", std::string(kHeader) + "a=1\r\nb=zz\r\n");
  Output r = runTool({"check", "--format", "json", file});
  ASSERT_EQ(r.exit, 1) << r.err;
  std::string back = namesReadBack(r.out);
  ASSERT_FALSE(back.empty()) << r.out;
  EXPECT_EQ(back.substr(0, back.find('\n')), file);
}

TEST(ToolNames, TextOutputEscapesTheControlBytesOfFileNames) {
  TempDir dir;
  std::string name = "e\x1b]0;x\x07\x9b.sym";
  std::string file = dir.write(name, std::string(kHeader) + "a=FREQ()\r\nb=zz\r\n");
  std::string missing = dir.path("gone\x1b[2J.sym");
  const std::vector<std::vector<std::string>> runs = {
      {"show", file},
      {"check", file},
      {"show", missing},
      {"set", missing, "a=1"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    Output r = runTool(args);
    for (const std::string* text : {&r.out, &r.err}) {
      EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
      EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
      EXPECT_EQ(text->find('\x9b'), std::string::npos) << *text;
    }
    EXPECT_NE((r.out + r.err).find("\\x1b"), std::string::npos) << r.out << r.err;
  }
  // The chart is drawn, its title holding the escaped name.
  Output chart = runTool({"sweep", file, "--from", "1", "--to", "2", "--symbols", "a", "--plot",
                          dir.path("t.svg")});
  EXPECT_EQ(chart.exit, 0) << chart.err;
  std::string svg = readFile(dir.path("t.svg"));
  EXPECT_NE(svg.find("e\\x1b]0;x\\x07\\x9b.sym"), std::string::npos) << svg.substr(0, 1200);
  EXPECT_EQ(runTool({"sweep", file, "--from", "1", "--to", "2", "--symbols", "a", "--plot",
                     dir.path("t.png")}).exit, 0);
}

TEST(ToolCsv, ValuesThatAreNoNumbersAreWrittenAsNumPyReadsThem) {
  TempDir dir;
  std::string file = dir.write("n.sym", "a=FREQ()*1e308*10\nb=a-a\nc=0-a\n");
  Output r = runTool({"sweep", file, "--from", "-1", "--to", "1", "--points", "2", "--csv"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "FREQ,a,b,c\n-1,-inf,nan,inf\n1,inf,nan,-inf\n");
  Output table = runTool({"sweep", file, "--from", "1", "--to", "1", "--points", "1"});
  EXPECT_EQ(table.out.find("-nan"), std::string::npos) << table.out;
}

TEST(ToolRepl, ChangesWhoseAskedForSaveFailedEndWithStatusOne) {
  TempDir dir;
  std::string target = dir.path("out.sym");
  struct Case {
    std::string input;
    int exit;
  };
  const Case cases[] = {
      {"a = 1\nsave\n", 1},                                    // no file to save to
      {"a = 1\nsave " + dir.path("no/such/dir.sym") + "\n", 1},  // the save refused
      {"a = 1\nsave\nsave " + target + "\n", 0},               // saved after all
      {"a = 1\nsave " + target + "\nb = 2\n", 0},              // never asked to save b
      {"a = 1\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Output r = runTool({"repl"}, c.input);
    EXPECT_EQ(r.exit, c.exit) << r.err;
  }
}

// A sparse file just above the limit: nothing of it is on the disk.
std::string oversized(const TempDir& dir, const std::string& name) {
  std::string path = dir.write(name, std::string(kHeader) + "a=1\r\n");
  EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxReadBytes) + 1), 0);
  return path;
}

TEST(ToolFileSize, FilesAboveTheLimitAreRefusedBeforeTheyAreRead) {
  TempDir dir;
  std::string big = oversized(dir, "big.sym");
  const std::vector<std::vector<std::string>> runs = {
      {"show", big}, {"check", big}, {"set", big, "b=2"}, {"rm", big, "a"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    Output r = runTool(args);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE((r.out + r.err).find("larger than the 64 MiB the tool reads"), std::string::npos)
        << r.out << r.err;
  }
  EXPECT_EQ(std::filesystem::file_size(big), kMaxReadBytes + 1);  // untouched
  // A table too large for check is refused the same way.
  std::string model = dir.write("t.sym", std::string(kHeader) + "g=FREQTAB(1,1)\r\n");
  oversized(dir, "t.fr1");
  Output r = runTool({"check", model, "-f", "1"});
  EXPECT_NE((r.out + r.err).find("larger than the 64 MiB"), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace rfsym::tool::testing
