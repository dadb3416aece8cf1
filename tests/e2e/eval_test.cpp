// End-to-end: velmora-tool eval prints an expression's value or "error".
#include <gtest/gtest.h>

#include "e2e/run_tool.h"

namespace velmora {
namespace {

// One case: the expression text and the exact stdout expected, without its newline.
struct EvalCase {
  const char* text;
  const char* out;
};

class ToolEval : public testing::TestWithParam<EvalCase> {};

// A valid expression gives exit 0, its value plus a single newline on stdout, and nothing on
// stderr.
TEST_P(ToolEval, PrintsTheValue) {
  const auto r = RunTool({"eval", GetParam().text});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, std::string(GetParam().out) + "\n");
  EXPECT_EQ(r.err, "");
}

// The empty text evaluates to 0, and "-2^2" gives -4, so the power is taken before the leading
// minus.
INSTANTIATE_TEST_SUITE_P(Tool, ToolEval,
                         testing::Values(EvalCase{"1E5", "100000"}, EvalCase{"1/2", "0.5"},
                                         EvalCase{"PI", "3.14159265358979"}, EvalCase{"2-5", "-3"},
                                         EvalCase{"7%2", "3"}, EvalCase{"0X1.8", "1.5"},
                                         EvalCase{" 1 and not(0) ", "1"}, EvalCase{"0*(-1)", "0"},
                                         EvalCase{"", "0"}, EvalCase{"-2^2", "-4"}));

TEST(ToolEval, NegativeLeadingTextAfterDoubleDash) {
  const auto r = RunTool({"eval", "--", "-2^2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "-4\n");
}

// Every failing text gives exit 1, an empty stdout and exactly "error\n" on stderr.
TEST(ToolEval, FailurePrintsErrorOnStderr) {
  for (const char* text : {"()", "2*-3", "1E-5", "7/0", "12345678901234567H", "EXP(100000)"}) {
    const auto r = RunTool({"eval", text});
    EXPECT_EQ(r.exit_code, 1) << text;
    EXPECT_EQ(r.out, "") << text;
    EXPECT_EQ(r.err, "error\n") << text;
  }
}

// Only a nonzero exit and no "error" line on stdout are required, which tells a usage error apart
// from a failed evaluation.
TEST(ToolEval, MissingTextIsAUsageError) {
  const auto r = RunTool({"eval"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(r.out.find("error\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora
