// The two equivalent-yield cases taken with the given value net of purchase
// costs are in the suite and give their pinned yields; the suite holds 141 cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "regression/KestroTestFramework.h"
#include "regression/KestroTestSettings.h"

namespace fs = std::filesystem;

TEST(YieldCases, AreRegisteredAndPass) {
  const fs::path scratch = fs::temp_directory_path() / ("kestro-yield-cases-" + std::to_string(::getpid()));
  setenv("KESTRO_TEST_WORK_FOLDER", (scratch.string() + "/").c_str(), 1);
  {
    TSuiteEnvironment environment;
    const TTestFilter filter({"TORUBasicObjectTestsScenarioApproach.BasicEquivalentYield",
                              "TORUBasicObjectTestsScenarioApproach.ReverseCalcWithCapExpAndRevAdj"});
    const TTestSuite& root = RegisteredTests().Root();
    EXPECT_EQ(CountMatchingCases(root, filter), 2);
    EXPECT_EQ(CountMatchingCases(root, TTestFilter()), 141);
    const TTestRunSummary summary =
        RunTests(root, filter, [](const TTestResult& r) { EXPECT_EQ(r.Message, "") << r.FullName(); });
    EXPECT_EQ(SummaryLine(summary), "2 passed, 0 failed");
  }
  unsetenv("KESTRO_TEST_WORK_FOLDER");
  fs::remove_all(scratch);
}
