// Shared fixture of the DadU front-end tests: a fresh compile-time memory and error
// state per test, and a helper that turns a compile error into its message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DadU/Src/Lexer.h"
#include "DadU/Src/Memory.h"
#include "DadU/Src/Error.h"

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scMem_Forget();
    scError_Clear();
    scCompilePhase = scPHASE_PREPROCESS;
    scInComment = 0;
  }
  void TearDown() override {
    scMem_FreeAll();
    scCurrentLexer = nullptr;
    scCompilePhase = scPHASE_IDLE;
  }

  // Runs `step`; returns the compile error's message, or "" when there was none.
  template <typename Step>
  std::string ErrorOf(Step step) {
    scError_Clear();
    try {
      step();
    } catch (const scCompileTrap&) {
      return scError_Message;
    }
    return "";
  }
};
