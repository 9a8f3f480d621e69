// The examples of docs/language.md are true: every "`expression` = value" and
// "`expression` is value" of the text, and every row of its table of
// surprises, is evaluated through the public interface and compared.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rfsym.h"

namespace {

// What an example promises: a value, or a failure with a code.
struct Example {
  std::string expression;
  std::string outcome;  // a number, "infinity", "NaN" or "code N"
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cuts out a "## " section: its numbers belong to another syntax (the
// frequency file format reads tokens, not expressions).
std::string withoutSection(std::string text, const std::string& heading) {
  std::size_t from = text.find("\n## " + heading);
  if (from == std::string::npos) return text;
  std::size_t to = text.find("\n## ", from + 1);
  return text.erase(from, to == std::string::npos ? std::string::npos : to - from);
}

// A bare name stands for some symbol of the reader's model, not for a value.
bool isBareName(const std::string& s) {
  return std::regex_match(s, std::regex("[A-Za-z_][A-Za-z0-9_]*"));
}

// The examples written inline in the prose and the tables.
void collectInline(const std::string& text, std::vector<Example>& out) {
  static const std::regex pattern(
      "`([^`]+)` (?:=|is) (-?[0-9][0-9.]*(?:e-?[0-9]+)?|infinity|NaN)(?![0-9A-Za-z(])");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    std::string expression = (*it)[1];
    if (isBareName(expression)) continue;
    if (expression.find("FREQ") != std::string::npos) continue;  // needs a callback
    out.push_back({expression, (*it)[2]});
  }
}

// The rows "| `a`, `b` | outcome | why |" of the table of surprises.
void collectSurprises(const std::string& text, std::vector<Example>& out) {
  std::size_t from = text.find("### Surprises");
  std::size_t to = text.find("\n## ", from);
  std::istringstream lines(text.substr(from, to - from));
  static const std::regex row("^\\| (`.*`) \\| ([^|]+) \\|");
  static const std::regex span("`([^`]+)`");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    std::string cell = m[1];
    std::string outcome = m[2];
    outcome.erase(outcome.find_last_not_of(' ') + 1);
    for (std::sregex_iterator it(cell.begin(), cell.end(), span), end; it != end; ++it)
      out.push_back({(*it)[1], outcome});
  }
}

std::vector<Example> examples() {
  std::string text = readFile(RFSYM_DOCS "/language.md");
  std::vector<Example> all;
  collectSurprises(text, all);
  collectInline(withoutSection(text, "Frequency tables"), all);
  return all;
}

class LanguageExamples : public ::testing::Test {
 protected:
  // One symbol, x, for the examples that show a value after a name.
  void SetUp() override {
    ASSERT_EQ(newSymbols(&set_), RFSYM_OK);
    ASSERT_EQ(addSymbol(set_, "x", "1"), RFSYM_OK);
  }
  void TearDown() override { closeSymbols(set_); }

  // Evaluates one example and says how it differs from its promise.
  void check(const Example& ex) {
    SCOPED_TRACE(ex.expression + " -> " + ex.outcome);
    char message[256];
    getLastErrorMsg(message, sizeof message);  // start from a clear last error
    double value = 12345.0;
    int status = calculateExpression(set_, ex.expression.c_str(), &value);
    int code = getLastErrorMsg(message, sizeof message);
    if (ex.outcome.rfind("code ", 0) == 0) {
      EXPECT_EQ(status, RFSYM_FAILED);
      EXPECT_EQ(code, std::stoi(ex.outcome.substr(5)));
      return;
    }
    ASSERT_EQ(status, RFSYM_OK) << "last error " << code << ": " << message;
    if (ex.outcome == "NaN") {
      EXPECT_TRUE(std::isnan(value)) << value;
    } else if (ex.outcome == "infinity") {
      EXPECT_TRUE(std::isinf(value) && value > 0) << value;
    } else {
      double wanted = std::stod(ex.outcome);
      EXPECT_NEAR(value, wanted, 1e-12 * std::fabs(wanted) + 1e-15);
    }
  }

  int set_ = -1;
};

TEST_F(LanguageExamples, EveryExampleEvaluatesAsDocumented) {
  std::vector<Example> all = examples();
  // The extraction itself must work: these stand in the document.
  auto has = [&](const char* e) {
    for (const Example& ex : all)
      if (ex.expression == e) return true;
    return false;
  };
  ASSERT_TRUE(has("2^3^2") && has("-2^2") && has("2*-3") && has("A_RECT(10)") && has("ROUND(-2.3)"))
      << "the examples of docs/language.md were not found";
  for (const Example& ex : all) check(ex);
}

}  // namespace
