// The suite "Kestro Tests 2": registered once, after "Kestro Tests 1", with
// the file cases' class and the interface cases' class, their cases in run order.
#include <gtest/gtest.h>

#include "regression/KestroTestFramework.h"
#include "regression/uORUKestroInterfaceTests.h"

namespace {

TEST(KestroTestsRegistration, KestroTests2FollowsWithTheFileAndInterfaceCasesOnce) {
  // The call must report false and leave the registry as it was; the count of paths below checks
  // for a second copy.
  EXPECT_FALSE(InitializeKestroTests2());  // the unit registered at start already
  const TTestSuite& root = RegisteredTests().Root();
  int first = -1, second = -1, paths = 0;
  for (int i = 0; i < root.NumberOfSuites(); ++i) {
    if (root.Suite(i)->Name() == "Kestro Tests 1") first = i;
    // The comma keeps both actions under the one condition: the index is noted and the suite
    // counted.
    if (root.Suite(i)->Name() == "Kestro Tests 2") second = i, ++paths;
  }
  EXPECT_EQ(paths, 1);
  EXPECT_LT(first, second);
  const TTestSuite* suite = root.FindSuite("Kestro Tests 2");
  ASSERT_NE(suite, nullptr);
  ASSERT_EQ(suite->NumberOfSuites(), 2);
  const TTestSuite* files = suite->Suite(0);
  EXPECT_EQ(files->Name(), "TORUFileTestsScenarioApproach");
  // The count is asserted before cases are read by index, so the last valid index is 23.
  ASSERT_EQ(files->NumberOfCases(), 24);
  EXPECT_EQ(files->CaseName(0), "SaveAndLoadWithRentStart");
  EXPECT_EQ(files->CaseName(5), "DCFWithLoans");
  EXPECT_EQ(files->CaseName(6), "TolvarImportTest1");
  // The numbers in the names are not positions: the imports start at index 6 with test 1, yet test
  // 6 sits at 10, not 11. Inserting or moving a case shifts the indexes after it, and these checks
  // must change with it.
  EXPECT_EQ(files->CaseName(10), "TolvarImportTest6");
  EXPECT_EQ(files->CaseName(20), "TolvarExportTestNoHeadLeaseOrCosts");
  EXPECT_EQ(files->CaseName(21), "ConvertingObjectsToCDS");
  EXPECT_EQ(files->CaseName(22), "CheckScheduleEditor");
  EXPECT_EQ(files->CaseName(23), "OtherFormsTests");
  // The interface cases form the second class, so they run after the file cases. All six are
  // named, which fixes their whole order.
  const TTestSuite* screens = suite->Suite(1);
  EXPECT_EQ(screens->Name(), "TORUInterfaceTests");
  ASSERT_EQ(screens->NumberOfCases(), 6);
  EXPECT_EQ(screens->CaseName(0), "AdvancedTenancyDetails");
  EXPECT_EQ(screens->CaseName(1), "ResetToNewValuationMultipleTime");
  EXPECT_EQ(screens->CaseName(2), "OpeningThenCancellingBug");
  EXPECT_EQ(screens->CaseName(3), "CheckCDSStructureForReports");
  EXPECT_EQ(screens->CaseName(4), "ValGroupManipulation");
  EXPECT_EQ(screens->CaseName(5), "FileWithCapExOnly");
}

}  // namespace
