// The set table, set selection and the error register.
#include <cstring>
#include <string>

#include "engine/codes.h"
#include "support/engine_fixture.h"
#include "support/interfaces.h"

namespace {

using rfsym::testing::EngineTest;
using rfsym::testing::InterfaceTest;

class RegistryTest : public InterfaceTest {};

TEST_P(RegistryTest, TableHolds256SetsAndRefusesThe257th) {
  int index = -1;
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(newSymbols(&index), RFSYM_OK);
    ASSERT_EQ(index, i);
  }
  index = 1234;
  EXPECT_EQ(newSymbols(&index), RFSYM_FULL);
  EXPECT_EQ(openSymbols("no-such-file.sym", &index), RFSYM_FULL);
  EXPECT_EQ(index, 1234) << "a refused set leaves the out argument alone";

  ASSERT_EQ(closeSymbols(5), RFSYM_OK);
  ASSERT_EQ(newSymbols(&index), RFSYM_OK);
  EXPECT_EQ(index, 5) << "the lowest free slot is taken";
}

TEST_P(RegistryTest, BadSetIndicesGive32) {
  int set = -1;
  ASSERT_EQ(newSymbols(&set), RFSYM_OK);
  ASSERT_EQ(newSymbols(&set), RFSYM_OK);
  ASSERT_EQ(closeSymbols(1), RFSYM_OK);
  int count = 0;
  double value = 0;
  for (int bad : {256, -2, 1, 300, -1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(closeSymbols(bad), RFSYM_BAD_SET);
    EXPECT_EQ(clearSymbols(bad), RFSYM_BAD_SET);
    EXPECT_EQ(reloadSymbols(bad), RFSYM_BAD_SET);
    EXPECT_EQ(saveSymbols(bad), RFSYM_BAD_SET);
    EXPECT_EQ(saveAsSymbols(bad, "x.sym"), RFSYM_BAD_SET);
    EXPECT_EQ(recalculateSymbols(bad), RFSYM_BAD_SET);
    EXPECT_EQ(getSymbolsCount(bad, &count), RFSYM_BAD_SET);
    EXPECT_EQ(calculateExpression(bad, "1", &value), RFSYM_BAD_SET);
  }
}

TEST_P(RegistryTest, ClosingLeavesNoCurrentSetAndMinusOneWorksOnScratch) {
  int set = -1;
  ASSERT_EQ(newSymbols(&set), RFSYM_OK);
  ASSERT_EQ(closeSymbols(set), RFSYM_OK);
  EXPECT_EQ(engineUnderTest().sets.current, -1);
  int count = -5;
  EXPECT_EQ(getSymbolsCount(-1, &count), RFSYM_OK) << "-1 names the scratch state while no set is current";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(closeSymbols(set), RFSYM_BAD_SET);
}

TEST_P(RegistryTest, NullOutArgumentsAreMisuseAndKeepTheLastError) {
  EXPECT_EQ(newSymbols(nullptr), RFSYM_MISUSE);
  EXPECT_EQ(openSymbols("x.sym", nullptr), RFSYM_MISUSE);
  EXPECT_EQ(lastError(), 0);
  int set = -1;
  ASSERT_EQ(newSymbols(&set), RFSYM_OK);
  ASSERT_EQ(addSymbol(set, "a", "1/0"), RFSYM_FAILED);
  EXPECT_EQ(getSymbolsCount(set, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(newSymbols(nullptr), RFSYM_MISUSE);
  EXPECT_EQ(lastError(), 8);
}

TEST_P(RegistryTest, LastErrorMessageSizeRules) {
  engineUnderTest().error.set(23);
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(getLastErrorMsg(buffer, 0), 23);
  EXPECT_EQ(buffer[0], 'x') << "size 0 writes nothing";
  EXPECT_EQ(getLastErrorMsg(buffer, -4), 23) << "the code stays after size 0";

  EXPECT_EQ(getLastErrorMsg(buffer, 1), 23);
  EXPECT_EQ(buffer[0], '\0') << "size 1 gives an empty text";
  EXPECT_EQ(getLastErrorMsg(buffer, sizeof buffer), 0) << "and clears the code";
  EXPECT_STREQ(buffer, "");
}

TEST_P(RegistryTest, MessageOfExactlySizeMinusOneIsCopiedWhole) {
  const std::string text = "Argument out of range";
  std::string buffer(text.size() + 1, 'x');
  engineUnderTest().error.set(23);
  EXPECT_EQ(getLastErrorMsg(buffer.data(), static_cast<int>(buffer.size())), 23);
  EXPECT_STREQ(buffer.c_str(), text.c_str());

  std::string small(text.size(), 'x');
  engineUnderTest().error.set(23);
  getLastErrorMsg(small.data(), static_cast<int>(small.size()));
  EXPECT_EQ(std::string(small.c_str()), text.substr(0, text.size() - 1)) << "one byte short: cut and terminated";
}

struct MessageCase {
  int code;
  const char* message;
};

// Printed by its code: the default printer would read the padding bytes.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << "code " << c.code; }

class MessageTable : public EngineTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTable, CodeReadsItsMessage) {
  rfsym::defaultEngine().error.set(GetParam().code);
  rfsym::defaultEngine().error.recordName("abc");
  char buffer[300];
  EXPECT_EQ(getLastErrorMsg(buffer, sizeof buffer), GetParam().code);
  EXPECT_STREQ(buffer, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MessageTable,
    ::testing::Values(MessageCase{0, ""}, MessageCase{1, "Syntax error"}, MessageCase{4, "Syntax error"},
                      MessageCase{7, "Symbol 'abc' is not defined"},
                      MessageCase{13, "Symbol can not be defined again"}, MessageCase{15, "Syntax error"},
                      MessageCase{16, "Symbol can not be deleted"},
                      MessageCase{17, "Symbol 'abc' can not be renamed"}, MessageCase{18, "Syntax error"},
                      MessageCase{19, "Syntax error"}, MessageCase{23, "Argument out of range"},
                      MessageCase{24, "Symbol name error"}, MessageCase{25, "Symbol file can not be written"},
                      MessageCase{26, "Symbol file can not be read"},
                      MessageCase{27, "Not allowed during an evaluation"},
                      MessageCase{99, "Syntax error"}, MessageCase{101, "Read frequency file - No File "},
                      MessageCase{102, "Read frequency file - No Structure"},
                      MessageCase{103, "Read frequency file - Cannot copy file"},
                      MessageCase{104, "Read frequency file - Bad file format"},
                      MessageCase{105, "Read frequency file - Empty file"},
                      MessageCase{106, "Read frequency file - Negative frequency"},
                      MessageCase{107, "Read frequency file - Frequency array non-increasing"},
                      MessageCase{108, "Syntax error"}, MessageCase{109, "Syntax error"},
                      MessageCase{12345, "Syntax error"}));

TEST_P(RegistryTest, RecordedNameIsCopiedNotUsedAsFormat) {
  engineUnderTest().error.set(7);
  engineUnderTest().error.recordName("%s%n%d");
  char buffer[300];
  getLastErrorMsg(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Symbol '%s%n%d' is not defined");
}

TEST_P(RegistryTest, LongNameIsCutAtTheMessageLength) {
  engineUnderTest().error.set(7);
  engineUnderTest().error.recordName(std::string(600, 'n'));
  EXPECT_EQ(std::strlen(engineUnderTest().error.name), 511u);
  char buffer[1024];
  getLastErrorMsg(buffer, sizeof buffer);
  EXPECT_EQ(std::strlen(buffer), 255u) << "a composed message holds at most 255 characters";
  EXPECT_EQ(std::string(buffer).substr(0, 8), "Symbol '");
}

RFSYM_BOTH_INTERFACES(RegistryTest);

}  // namespace
