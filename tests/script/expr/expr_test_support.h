// Shared fixture of the evaluator and variable tests: a fresh evaluator, a variable table of 1100
// records and a recording notice backend from which each test takes the errors raised.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "script/commands/system_vars_iface.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"
#include "script/vm/stop_flag.h"
#include "support/test_errors.h"
#include "support/test_vars.h"
#include "support/writer/bytecode.h"

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    ResetExprState();
    ResetSystemVarAccess();
    ASSERT_EQ(CreateVarRecordTable(1100), 0);
  }
  void TearDown() override {
    ResetVariables();
    ResetExprState();
    ResetSystemVarAccess();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }

  static int64_t I(const kxw::Bytecode& b) { return EvalExprInt(b.data(), b.size()); }
  static double F(const kxw::Bytecode& b) { return EvalExprFloat(b.data(), b.size()); }
  // Mode 3 (or 4 with `float_mode`); "<unchanged>" when the result was a number.
  static std::string S(const kxw::Bytecode& b, bool float_mode = false) {
    char buffer[kExprStringSize] = "<unchanged>";
    const uint32_t n =
        float_mode ? EvalExprStringFloat(buffer, b.data(), b.size()) : EvalExprString(buffer, b.data(), b.size());
    if (n == 0 && std::string(buffer) == "<unchanged>") return buffer;
    EXPECT_EQ(n, std::char_traits<char>::length(buffer));
    return std::string(buffer, n);
  }
};
