// The file frame's second main data module beside the program's own: the
// frame's cases run while the program's module exists, and the program's
// module stays the current one throughout.
#include <gtest/gtest.h>

#include "app/dmKestro.h"
#include "regression/KestroTestFramework.h"
#include "regression/KestroTestSettings.h"

namespace {

TEST(FileFrameDataModule, ASecondModuleLeavesTheCurrentOneAlone) {
  TSuiteEnvironment environment;
  TKestroDM program;
  {
    TKestroDM second{TKestroDM::TSecondModule{}};
    EXPECT_EQ(KestroDM(), &program);
    EXPECT_NE(second.PortfolioManager(), nullptr);
    EXPECT_NE(second.PortfolioManager(), program.PortfolioManager());
  }
  EXPECT_EQ(KestroDM(), &program);
}

TEST(FileFrameDataModule, RoundTripRunsBesideTheProgramsModule) {
  TSuiteEnvironment environment;
  TKestroDM program;
  const TTestSuite* files =
      RegisteredTests().Root().FindSuite("Kestro Tests 2")->FindSuite("TORUFileTestsScenarioApproach");
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->CaseName(0), "SaveAndLoadWithRentStart");
  TTestResult result;
  files->RunCase(0, result);
  EXPECT_EQ(result.Outcome, TTestOutcome::toPassed) << result.Message;
  EXPECT_EQ(KestroDM(), &program);
}

}  // namespace
