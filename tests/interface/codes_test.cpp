// What a code says with no engine at hand (rfsym_codeMessage), and which
// codes are warnings (RFSYM_IS_WARNING): the engine's own outcome of real
// evaluations is the reference for both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rfsym.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

std::string codeMessage(int code, const char* name) {
  char buffer[RFSYM_MESSAGE_LENGTH + 1];
  EXPECT_EQ(rfsym_codeMessage(code, name, buffer, static_cast<int>(sizeof buffer)), RFSYM_OK);
  return buffer;
}

// An expression and the code its evaluation leaves.
struct Outcome {
  const char* expression;
  int code;
};

const Outcome kOutcomes[] = {
    {"FOO(1)", RFSYM_ERR_UNKNOWN_FUNCTION},
    {"FREQTAB(9,1)", RFSYM_ERR_FREQ_NO_FILE},
    {"FREQTAB(-1,1)", RFSYM_ERR_FREQ_NO_STRUCTURE},
    {"FREQTAB(1,1)", RFSYM_ERR_FREQ_BAD_FORMAT},
    {"FREQTAB(2,1)", RFSYM_ERR_FREQ_EMPTY_FILE},
    {"FREQTAB(3,1)", RFSYM_ERR_FREQ_NEGATIVE},
    {"FREQTAB(4,1)", RFSYM_ERR_FREQ_NON_INCREASING},
    {"FREQTAB(0,-1)", RFSYM_ERR_FREQ_NEGATIVE_COLUMN},
    {"FREQTAB(0,5)", RFSYM_ERR_FREQ_NO_COLUMN},
    {"1/0", RFSYM_ERR_DIVISION_BY_ZERO},
    {"2+", RFSYM_ERR_MISPLACED_OPERATOR},
    {"2(3)", RFSYM_ERR_MISPLACED_PAREN},
    {"1)", RFSYM_ERR_UNOPENED_PAREN},
    {"nowhere+1", RFSYM_ERR_UNDEFINED},
    {"(1", RFSYM_ERR_UNCLOSED_PAREN},
    {"()", RFSYM_ERR_EMPTY_PARENS},
    {"(1)2", RFSYM_ERR_OPERAND_AFTER_OPERAND},
    {"ACOS(2)", RFSYM_ERR_OUT_OF_RANGE},
    {"1", 0},
};

// A code is a warning exactly when the evaluation that left it succeeded,
// and the engine-free message is the one the engine gives for it.
TEST(Codes, WarningsAreTheCodesASuccessLeavesAndMessagesNeedNoEngine) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ScratchDir::write(dir.file("m.fr0"), "1 10\n2 20\n");
  ScratchDir::write(dir.file("m.fr1"), "1 10 20\n2 11\n");
  ScratchDir::write(dir.file("m.fr2"), "\n");
  ScratchDir::write(dir.file("m.fr3"), "-1 10\n");
  ScratchDir::write(dir.file("m.fr4"), "2 10\n1 20\n");
  rfsym_engine* e = rfsym_engine_new();
  ASSERT_NE(e, nullptr);
  int set = -1;
  ASSERT_EQ(rfsym_openSymbols(e, dir.file("m.sym").c_str(), &set), RFSYM_OK);
  for (const Outcome& c : kOutcomes) {
    SCOPED_TRACE(c.expression);
    double value = -1;
    int status = rfsym_calculateExpression(e, set, c.expression, &value);
    char message[RFSYM_MESSAGE_LENGTH + 1];
    int code = rfsym_getLastErrorMsg(e, message, static_cast<int>(sizeof message));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(RFSYM_IS_WARNING(code) != 0, status == RFSYM_OK && code != 0);
    EXPECT_EQ(codeMessage(code, "nowhere"), message);
  }
  // The codes of failed definitions read as the engine reads them too.
  ASSERT_EQ(rfsym_addSymbol(e, set, "x", "1"), RFSYM_OK);
  EXPECT_EQ(rfsym_addSymbol(e, set, "x", "2"), RFSYM_FAILED);
  char message[RFSYM_MESSAGE_LENGTH + 1];
  int code = rfsym_getLastErrorMsg(e, message, static_cast<int>(sizeof message));
  EXPECT_EQ(code, RFSYM_ERR_REDEFINED);
  EXPECT_FALSE(RFSYM_IS_WARNING(code));
  EXPECT_EQ(codeMessage(code, nullptr), message);
  rfsym_engine_free(e);
}

TEST(Codes, MessageBufferNameAndMisuse) {
  EXPECT_EQ(codeMessage(RFSYM_ERR_NOT_RENAMED, "w"), "Symbol 'w' can not be renamed");
  EXPECT_EQ(codeMessage(RFSYM_ERR_UNDEFINED, nullptr), "Symbol '' is not defined");
  // The name is text, never a format.
  EXPECT_EQ(codeMessage(RFSYM_ERR_UNDEFINED, "%s%n"), "Symbol '%s%n' is not defined");
  EXPECT_EQ(codeMessage(0, "x"), "");
  EXPECT_EQ(codeMessage(-5, nullptr), "Syntax error");  // any int is a code
  EXPECT_EQ(codeMessage(RFSYM_ERR_FREQ_NO_FILE, nullptr), "Read frequency file - No File ");

  // Cut to size-1 characters, the rest of the buffer zeroed.
  char small[8];
  std::memset(small, 'z', sizeof small);
  EXPECT_EQ(rfsym_codeMessage(RFSYM_ERR_REDEFINED, nullptr, small, 6), RFSYM_OK);
  EXPECT_STREQ(small, "Symbo");
  EXPECT_EQ(small[6], 'z') << "nothing written past size";
  char wide[64];
  std::memset(wide, 'z', sizeof wide);
  ASSERT_EQ(rfsym_codeMessage(RFSYM_ERR_NAME, nullptr, wide, static_cast<int>(sizeof wide)), RFSYM_OK);
  for (std::size_t i = std::strlen(wide); i < sizeof wide; ++i) EXPECT_EQ(wide[i], '\0') << i;

  EXPECT_EQ(rfsym_codeMessage(7, "x", nullptr, 8), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_codeMessage(7, "x", small, 0), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_codeMessage(7, "x", small, -1), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_codeMessage(7, "x", small, 1), RFSYM_OK);
  EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace rfsym::testing
