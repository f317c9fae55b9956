// The engine's calls into the host: each returns its status, error and steps, and
// leaves the budget as it found it.
#include <gtest/gtest.h>

#include <string>

#include "DadU/Src/HostCall.h"
#include "HostFixture.h"

namespace {

// count(n) adds 0 to n - 1, so count(10) is 45 and its steps grow with n. divide hands its
// arguments straight to the division, so b = 0 raises a runtime error. Both are exported because
// scGet_Symbol finds exported names only.
constexpr const char* kCounter =
    "#title \"counter\"\nexport count;\nexport divide;\n"
    "int count(int n) { int i; int sum = 0; for (i = 0; i < n; i++) sum += i; return sum; }\n"
    "int divide(int a, int b) { return a / b; }\n";

TEST_F(HostTest, ACallReportsTheStepsItRanAndTheyAreTheBudgetItNeeds) {
  scInstance* instance = Create(Compile(kCounter));
  ASSERT_NE(instance, nullptr);
  const int32_t count = scGet_Symbol(instance, "count");
  // The large budget serves only to measure. The steps of this run become the exact budget of the
  // next call and, less one, the budget that has to fail, which relies on equal calls taking equal
  // steps.
  const scCallResult ended = scRun_Call(instance, count, scArgBlock().Int(10), 1'000'000);
  ASSERT_TRUE(ended.isOk) << ended.errorText;
  EXPECT_EQ(ended.errorNumber, 0);
  EXPECT_TRUE(ended.errorText.empty());
  ASSERT_GT(ended.stepsUsed, 0);
  EXPECT_TRUE(scRun_Call(instance, count, scArgBlock().Int(10), ended.stepsUsed).isOk) << "exactly enough";
  const scCallResult stopped = scRun_Call(instance, count, scArgBlock().Int(10), ended.stepsUsed - 1);
  EXPECT_FALSE(stopped.isOk) << "one step short";
  EXPECT_EQ(stopped.errorNumber, kErrorRuntime);
  EXPECT_NE(stopped.errorText.find("ran past its budget"), std::string::npos) << stopped.errorText;
  // Looked at right after a stopped run, where a budget could most easily be left behind. 0 means
  // that runs are not bounded.
  EXPECT_EQ(scVcpu_StepBudget, 0) << "the budget is given back";
  EXPECT_TRUE(scRun_Call(instance, count, scArgBlock().Int(10), 1'000'000).isOk) << "an error does not stick";
}

TEST_F(HostTest, ARuntimeErrorComesBackInTheResult) {
  scInstance* instance = Create(Compile(kCounter));
  ASSERT_NE(instance, nullptr);
  const scCallResult result = scRun_Call(instance, scGet_Symbol(instance, "divide"), scArgBlock().Int(1).Int(0), 1000);
  EXPECT_FALSE(result.isOk);
  EXPECT_EQ(result.errorNumber, kErrorRuntime);
  EXPECT_NE(result.errorText.find("Division by zero"), std::string::npos) << result.errorText;
}

TEST_F(HostTest, ACallInsideARunningCallKeepsTheOuterBudget) {
  scInstance* instance = Create(Compile(kCounter));
  ASSERT_NE(instance, nullptr);
  // A nonzero budget stands for an outer run in progress. The nested call asks for 1'000'000 steps
  // but may use no more than the 5 left, and the outer value has to be back afterwards.
  scVcpu_StepBudget = 5;  // as a host function called from a running script finds it
  const scCallResult nested = scRun_Call(instance, scGet_Symbol(instance, "count"), scArgBlock().Int(10), 1'000'000);
  EXPECT_FALSE(nested.isOk) << "five steps do not run count(10)";
  EXPECT_EQ(scVcpu_StepBudget, 5);
  // TearDown does not touch the budget, so a leftover 5 would bound the runs of later tests.
  scVcpu_StepBudget = 0;
}

TEST_F(HostTest, ACompileErrorComesBackWithItsLineAndNoImage) {
  // The pointer starts as a non-null dummy, so the null expected below proves that a failed
  // compile writes the output parameter. It is never dereferenced.
  scScript* image = reinterpret_cast<scScript*>(1);
  const scCallResult result = scRun_Compile("#title \"broken\"\nint f( { return 1; }\n", &image);
  EXPECT_FALSE(result.isOk);
  EXPECT_EQ(image, nullptr);
  EXPECT_NE(result.errorNumber, 0);
  EXPECT_FALSE(result.errorText.empty());
  EXPECT_FALSE(result.errorLine.empty());
  scScript* good = nullptr;
  const scCallResult compiled = scRun_Compile(kCounter, &good);
  ASSERT_TRUE(compiled.isOk) << compiled.errorText;
  ASSERT_NE(good, nullptr);
  // Only the image goes to the fixture. The instance is released by scRun_FreeInstance below, and
  // listing it in instances_ would free it a second time.
  images_.push_back(good);
  scInstance* instance = nullptr;
  EXPECT_TRUE(scRun_CreateInstance(good, "", 1000, &instance).isOk);
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(scRun_FreeInstance(instance, 1000).isOk);
}

}  // namespace
