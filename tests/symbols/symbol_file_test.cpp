// The symbol file: header lines and unit codes, the reading rules line by
// line, the bytes a save writes, and round trips.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "list_support.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"
#include "symbols/symbols.h"

namespace rfsym::testing {
namespace {

using symbols::findSymbol;
using symbols::Symbol;
using Units = std::array<int, 5>;

// RFSYM_FIXTURES must be a string literal macro, because it is joined to "/symbols/" at compile
// time.
std::string fixture(const char* name) { return std::string(RFSYM_FIXTURES "/symbols/") + name; }

// The tests work on the engine that defaultEngine() returns, through the reference e, and on a
// scratch directory for the files they write. The helpers read back what a symbol file can change:
// unit codes, definitions, values and the last error. A test that needs particular codes sets them
// first.
class SymbolFile : public EngineTest {
 protected:
  Engine& e = defaultEngine();
  ScratchDir dir;

  // The base SetUp runs before the directory is checked. A failed ASSERT here makes GoogleTest
  // skip the test body, so no test runs without its scratch directory.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir.ok());
  }
  // Reads bytes as a symbol file into the working set.
  void readBytes(const std::string& bytes) {
    // Each call reuses the same file name, so in a loop the bytes of one case replace those of the
    // case before.
    std::string path = dir.file("in.sym");
    ScratchDir::write(path, bytes);
    symbols::readSymbolFile(e, path);
  }
  // The result is in position order, which is not the order of a header line: the first two
  // numbers of a header go to positions 1 and 2, the third to position 0, the last two to 3 and 4.
  Units units() const { return {e.units[0], e.units[1], e.units[2], e.units[3], e.units[4]}; }
  void setUnits(const Units& u) {
    for (int i = 0; i < 5; ++i) e.units[i] = u[static_cast<std::size_t>(i)];
  }
  // name=expression of every symbol in order.
  std::vector<std::string> definitions() {
    std::vector<std::string> out;
    // The stored text includes any comment after the semicolon, so expected lists have to spell it
    // out, as in "v=w*3;tripled".
    for (Symbol* s = e.list().first; s; s = s->next) out.push_back(s->name + "=" + s->expression);
    return out;
  }
  double valueOf(const char* name) {
    Symbol* s = findSymbol(e, name);
    EXPECT_NE(s, nullptr) << name;
    // The EXPECT above does not stop the test, so a missing symbol yields -999 instead of a null
    // dereference.
    return s ? s->value : -999.0;
  }
  // The rules of file lines end with the read: a host's definition that
  // divides by zero fails.  The list and the last error stay as they were.
  void expectHostDefinitionsAfterwards() {
    // The failing definition overwrites the last error, so the old one is kept and put back at the
    // end. Callers may therefore check lastError() after this helper: a planted 42 is still 42.
    int kept = e.error.last;
    EXPECT_EQ(symbols::defineSymbol(e, "after=1/0", symbols::kAppend), 1);
    EXPECT_EQ(e.error.last, 8) << "a host definition was read as a file line";
    e.error.set(kept);
  }
};

// ---- Header lines -----------------------------------------------------------------

TEST_F(SymbolFile, AHeaderLineSetsAllFiveCodesInFieldOrder) {
  struct Case {
    const char* line;
    Units units;  // positions 0 to 4
  };
  // A field that is absent gives -1, while a word that does not start with a number gives 0: "> x
  // 2" puts 0 in position 1, 2 in position 2 and -1 in the rest. Digits count up to the first
  // other character, so 12abc is 12 and 3.9 is 3. Numbers beyond the int range stop at its ends,
  // and a sixth or later number is ignored.
  const Case cases[] = {
      {">  1  2  3  0  5", {3, 1, 2, 0, 5}},
      {">  -1  -1  -1  -1  -1", {-1, -1, -1, -1, -1}},
      {">7", {-1, 7, -1, -1, -1}},
      {"> x 2", {-1, 0, 2, -1, -1}},
      {">1 2 3 4 5 6 7", {3, 1, 2, 4, 5}},
      {">\t-4\t+5 9x", {9, -4, 5, -1, -1}},
      {"> 12abc -x 3.9", {3, 12, 0, -1, -1}},
      {">", {-1, -1, -1, -1, -1}},
      {"> 99999999999 -99999999999", {-1, 2147483647, -2147483647 - 1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // No case expects an 8, so one left in the result means that the read skipped that position.
    setUnits({8, 8, 8, 8, 8});
    readBytes(std::string(c.line) + "\r\n");
    EXPECT_EQ(units(), c.units);
    EXPECT_EQ(symbols::symbolCount(e), 0);
  }
}

TEST_F(SymbolFile, HeaderLinesMayStandAnywhereAndTheLastOneWins) {
  setUnits({8, 8, 8, 8, 8});
  readBytes("a=1\n>  7\nb=2\n>  1  2\nc=3\n");
  // The second header does not add to the first: it gives positions 1 and 2, and the other three
  // are -1. The parentheses around Units{...} keep the macro from splitting its arguments at the
  // commas.
  EXPECT_EQ(units(), (Units{-1, 1, 2, -1, -1}));
  EXPECT_EQ(definitions(), names({"a=1", "b=2", "c=3"}));
}

// The leading space makes the first line neither a header nor a definition, and the second is only
// a comment, so codes and list both stay as they were.
TEST_F(SymbolFile, OnlyAGreaterThanSignInTheFirstColumnMakesAHeader) {
  setUnits({8, 8, 8, 8, 8});
  readBytes(" >  1  2  3  4  5\n;>  1  2  3  4  5\n");
  EXPECT_EQ(units(), (Units{8, 8, 8, 8, 8}));
  EXPECT_EQ(symbols::symbolCount(e), 0);
}

TEST_F(SymbolFile, AFileWithoutAHeaderKeepsTheCodes) {
  setUnits({1, 2, 3, 4, 5});
  symbols::readSymbolFile(e, fixture("order.sym"));
  EXPECT_EQ(units(), (Units{1, 2, 3, 4, 5}));
}

// ---- Writing ------------------------------------------------------------------------

TEST_F(SymbolFile, AnEmptySetWritesOnlyTheHeader) {
  // Nothing is set up here: the expected bytes rely on each test starting with an empty list and
  // all five codes at -1.
  std::string path = dir.file("empty.sym");
  ASSERT_TRUE(symbols::writeSymbolFile(e, path));
  EXPECT_EQ(ScratchDir::read(path), ">  -1  -1  -1  -1  -1\r\n");
}

TEST_F(SymbolFile, TheHeaderListsPositionsOneTwoZeroThreeFour) {
  // The five codes differ, so any two swapped positions would show in the written line.
  setUnits({3, 1, 2, 0, 5});
  std::string path = dir.file("units.sym");
  ASSERT_TRUE(symbols::writeSymbolFile(e, path));
  EXPECT_EQ(ScratchDir::read(path), ">  1  2  3  0  5\r\n");
  // Without this reset the codes set above would still be in the engine and the read could pass
  // without doing anything.
  setUnits({-1, -1, -1, -1, -1});
  symbols::readSymbolFile(e, path);
  EXPECT_EQ(units(), (Units{3, 1, 2, 0, 5}));
}

TEST_F(SymbolFile, EveryNamedSymbolIsWrittenInOrderWithItsStoredText) {
  appendRaw(e, "a", "1");
  appendRaw(e, "", "");  // not defined yet: left out
  appendRaw(e, "b", "a*2; a comment");
  appendRaw(e, "Long_name_2", "b+a", 99.5);  // values are never written
  setUnits({-1, 10, -1, 200, -3});
  std::string path = dir.file("set.sym");
  ASSERT_TRUE(symbols::writeSymbolFile(e, path));
  // Position 1 holds 10 and comes first, then positions 2 and 0 with -1 each, then 200 and -3. Two
  // spaces stand before each number whatever its width.
  EXPECT_EQ(ScratchDir::read(path),
            ">  10  -1  -1  200  -3\r\n"
            "a=1\r\n"
            "b=a*2; a comment\r\n"
            "Long_name_2=b+a\r\n");
}

TEST_F(SymbolFile, WritingWithoutAFileNameWritesNothing) {
  appendRaw(e, "a", "1");
  EXPECT_FALSE(symbols::writeSymbolFile(e, ""));
}

// ---- Reading ------------------------------------------------------------------------

TEST_F(SymbolFile, CrLfAndLfFilesReadAlike) {
  for (const char* name : {"crlf.sym", "lf.sym"}) {
    SCOPED_TRACE(name);
    // The reset makes the second file prove its own header, not the codes left by the first.
    setUnits({-1, -1, -1, -1, -1});
    symbols::readSymbolFile(e, fixture(name));
    EXPECT_EQ(definitions(), names({"w=2", "v=w*3;tripled", "u=v-w"}));
    EXPECT_EQ(units(), (Units{3, 1, 2, 0, 5}));
    // w is 2, v is 2*3 = 6 with its comment ignored, so u is 6-2 = 4.
    EXPECT_EQ(valueOf("u"), 4.0);
    EXPECT_EQ(currentName(e), "w") << "the first symbol is current after a read";
  }
}

TEST_F(SymbolFile, ReadingFollowsTheRulesLineByLine) {
  struct Case {
    const char* fixtureName;
    std::vector<std::string> definitions;
  };
  const Case cases[] = {
      {"ctrlz.sym", names({"a=1", "b=2"})},
      {"headers.sym", names({"a=1", "b=a+1", "c=b*2; doubled"})},
      {"order.sym", names({"a=1"})},
      {"no_final_newline.sym", names({"a=1", "b=a+1"})},
      {"malformed.sym", names({"a=1", "c=1"})},
      {"undo.sym", names({"p=1", "q=p*2", "r=q+1"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixtureName);
    // The planted 77 shows that reading an existing file resets the last error to 0. A missing
    // file, tested below, leaves it alone.
    e.error.set(77);
    symbols::readSymbolFile(e, fixture(c.fixtureName));
    EXPECT_EQ(definitions(), c.definitions);
    EXPECT_EQ(lastError(), 0) << "dropped lines leave no trace";
    expectHostDefinitionsAfterwards();
  }
}

TEST_F(SymbolFile, TheOppositeOrderDefinesBoth) {
  // Lines are evaluated as they are read, so a name has to be defined above the line that uses it.
  readBytes("a=1\r\nb=a*2\r\n");
  EXPECT_EQ(valueOf("b"), 2.0);
}

// Only lines of a file get this leniency: the same 1/0 from a host fails with error 8. Reading
// goes on afterwards, so b becomes 2+1 = 3.
TEST_F(SymbolFile, ALineThatDividesByZeroIsStoredWithValueZero) {
  symbols::readSymbolFile(e, fixture("divzero.sym"));
  EXPECT_EQ(definitions(), names({"a=2", "z=1/0", "b=a+1"}));
  EXPECT_EQ(valueOf("z"), 0.0);
  EXPECT_EQ(valueOf("b"), 3.0);
}

TEST_F(SymbolFile, AnEndlessLineIsOneDefinitionCutTo1023) {
  symbols::readSymbolFile(e, fixture("long_line.sym"));
  ASSERT_EQ(symbols::symbolCount(e), 2) << "x and z, and no y from inside x's comment";
  Symbol* x = findSymbol(e, "x");
  ASSERT_NE(x, nullptr);
  // The limit of 1023 counts the expression alone, without the "x=" in front of it.
  EXPECT_EQ(x->expression.size(), 1023u);
  EXPECT_EQ(x->expression.substr(0, 6), "1;cccc");
  EXPECT_EQ(findSymbol(e, "y"), nullptr);
  EXPECT_EQ(valueOf("z"), 3.0);
}

TEST_F(SymbolFile, ALineIsReadUpToItsFirstZeroByte) {
  // The length 18 is needed because a string built from the bare literal would end at the zero
  // byte. It counts 3 bytes for a=1, the zero, 7 for garbage, and 2+3+2 for the rest; it has to
  // change with the text.
  readBytes(std::string("a=1\0garbage\r\nb=2\r\n", 18));
  EXPECT_EQ(definitions(), names({"a=1", "b=2"}));
}

TEST_F(SymbolFile, AMissingFileGivesAnEmptySet) {
  // The old symbol shows that the set is emptied even when there is no file to read.
  appendRaw(e, "old", "1");
  e.error.set(42);
  symbols::readSymbolFile(e, dir.file("missing.sym"));
  EXPECT_EQ(symbols::symbolCount(e), 0);
  EXPECT_EQ(e.list().current, nullptr);
  expectHostDefinitionsAfterwards();
  EXPECT_EQ(lastError(), 42) << "nothing is reported";
}

TEST_F(SymbolFile, ReadingReplacesTheSymbolsAndTheCache) {
  symbols::readSymbolFile(e, fixture("crlf.sym"));
  auto* table = new frequency::FreqTable;
  // The record is hung into the cache by hand and never deleted here, so it belongs to the cache
  // from this point and must not be used after the read.
  e.cache().head = e.cache().tail = table;
  symbols::readSymbolFile(e, fixture("order.sym"));
  EXPECT_EQ(definitions(), names({"a=1"}));
  EXPECT_EQ(e.cache().head, nullptr);
}

// ---- Round trips ----------------------------------------------------------------------

TEST_F(SymbolFile, ReadSaveReadKeepsNamesExpressionsOrderAndCodes) {
  symbols::readSymbolFile(e, fixture("headers.sym"));
  std::vector<std::string> first = definitions();
  Units codes = units();
  std::string once = dir.file("once.sym");
  std::string twice = dir.file("twice.sym");
  ASSERT_TRUE(symbols::writeSymbolFile(e, once));
  // Zeros differ from the saved codes, so the comparison below can succeed only if the read
  // restored them from the file.
  setUnits({0, 0, 0, 0, 0});
  symbols::readSymbolFile(e, once);
  EXPECT_EQ(definitions(), first);
  EXPECT_EQ(units(), codes);
  EXPECT_EQ(valueOf("c"), 4.0);
  ASSERT_TRUE(symbols::writeSymbolFile(e, twice));
  // The two saves are compared with each other and not with the fixture, since a save writes one
  // header at the top and ends each line with CR LF, however the source was laid out.
  EXPECT_EQ(ScratchDir::read(twice), ScratchDir::read(once));
}

TEST_F(SymbolFile, TheLongestNameAndExpressionSurviveSaveAndReopen) {
  // The name has 511 characters. With the equals sign and 1023 characters of expression the line
  // is 1535 long, so a reader that limited the whole line to 1023 would fail here.
  std::string name = "L" + std::string(510, 'n');
  std::string expression;  // 1+1+...+1, 1023 characters
  // 512 ones and 511 plus signs make 1023 characters, and the sum is 512. Losing even the last
  // term would change the value.
  for (int i = 0; i < 512; ++i) expression += i ? "+1" : "1";
  ASSERT_EQ(expression.size(), 1023u);
  ASSERT_EQ(symbols::insertDefinition(e, name + "=" + expression, symbols::kAppend), 0);
  std::string path = dir.file("long.sym");
  ASSERT_TRUE(symbols::writeSymbolFile(e, path));
  symbols::readSymbolFile(e, path);
  ASSERT_EQ(symbols::symbolCount(e), 1);
  Symbol* s = e.list().first;
  EXPECT_EQ(s->name, name);
  EXPECT_EQ(s->expression, expression);
  EXPECT_EQ(s->value, 512.0);
}

TEST_F(SymbolFile, ACommentWithLineBreaksOrCtrlZStillReadsBackWhole) {
  // A comment keeps every byte it is given, but a line feed, a carriage
  // return or a byte 26 written as it stands would split the line or end the
  // file on reading, losing or inventing symbols.
  ASSERT_EQ(symbols::insertDefinition(e, "a=1;first\nb=2", symbols::kAppend), 0);
  // The hex escape ends at 1a only because s is not a hex digit; a letter from a to f after it
  // would be taken into the escape.
  ASSERT_EQ(symbols::insertDefinition(e, "c=a+1;cr\rhere\x1astop", symbols::kAppend), 0);
  ASSERT_EQ(symbols::insertDefinition(e, "d=c*2", symbols::kAppend), 0);
  std::string path = dir.file("comments.sym");
  ASSERT_TRUE(symbols::writeSymbolFile(e, path));
  // Each of the three bytes is written as one space, so "b=2" stays inside the comment of a and no
  // symbol b appears on reading.
  EXPECT_EQ(ScratchDir::read(path),
            ">  -1  -1  -1  -1  -1\r\na=1;first b=2\r\nc=a+1;cr here stop\r\nd=c*2\r\n");
  symbols::readSymbolFile(e, path);
  EXPECT_EQ(definitions(), (std::vector<std::string>{"a=1;first b=2", "c=a+1;cr here stop", "d=c*2"}));
  // c is 1+1 = 2 and d is 2*2 = 4, so the changed comments leave the values as they were.
  EXPECT_EQ(valueOf("d"), 4.0);
}

}  // namespace
}  // namespace rfsym::testing
