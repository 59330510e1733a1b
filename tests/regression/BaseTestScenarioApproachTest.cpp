// The base regression case: its fixture, the standard tenancy, the standard
// rates and the standard portfolio, set-up and tear-down.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Currency.h"
#include "platform/TDateTime.h"
#include "regression/KestroTestSettings.h"
#include "regression/uORUObjectBaseTests.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Opens the protected fixture to the tests.
class TFixtureProbe : public TORUBaseTestScenarioApproach {
 public:
  using TORUBaseTestScenarioApproach::FEstate;
  using TORUBaseTestScenarioApproach::FGlobalValSets;
  using TORUBaseTestScenarioApproach::FHOValSets;
  using TORUBaseTestScenarioApproach::FPort;
  using TORUBaseTestScenarioApproach::FTenancy;
  using TORUBaseTestScenarioApproach::FTenValSets;
  using TORUBaseTestScenarioApproach::FValSetsMan;
  using TORUBaseTestScenarioApproach::PM;
};

// Each test runs against its own manager, in its own scratch folder and suite environment. The
// regression case is a member rather than the gtest fixture, so its SetUp and TearDown run only
// where they are called here.
class BaseTestScenarioApproachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test processes apart. Tests within one process share the name,
    // which is why TearDown has to remove the folder.
    scratch_ = fs::temp_directory_path() / ("kestro-base-case-" + std::to_string(::getpid()));
    // The variable goes in before the environment is built, because TSuiteEnvironment puts its
    // home folder under the work folder. The case's own SetUp comes last, so its manager is
    // created with the fixed clock, formats and home in place.
    work_.emplace("KESTRO_TEST_WORK_FOLDER", scratch_.string());
    env_ = std::make_unique<TSuiteEnvironment>();
    c_.SetUp();
  }
  // Undoes SetUp in reverse: the case goes while its environment still stands, the environment
  // while the work folder is still named, and the files last.
  void TearDown() override {
    c_.TearDown();
    env_.reset();
    work_.reset();  // the folder the run gave, for the tests after these
    fs::remove_all(scratch_);
  }
  fs::path scratch_;
  // Optional, so that the guard can start and end at chosen points in SetUp and TearDown instead
  // of living as long as the fixture.
  std::optional<kestro_test::EnvGuard> work_;
  std::unique_ptr<TSuiteEnvironment> env_;
  // Constructed with the fixture, before the work folder variable is set; only its SetUp and later
  // calls see the scratch folder.
  TFixtureProbe c_;
};

TEST_F(BaseTestScenarioApproachTest, SetUpGivesAManagerWithOnePortfolioItsSettingsAndTheWorkFolders) {
  ASSERT_NE(c_.PM, nullptr);
  // Portfolio indexes start at 0 and one past the end gives null, so these two lines together
  // prove there is exactly one portfolio.
  EXPECT_EQ(c_.PM->GetPortfolio(0), c_.FPort);
  EXPECT_EQ(c_.PM->GetPortfolio(1), nullptr);
  // The handles must be the manager's own objects, not copies, or a setting changed through a
  // handle would not reach the valuation.
  EXPECT_EQ(c_.FValSetsMan, c_.PM->ValuationSettingsManager());
  EXPECT_EQ(c_.FTenValSets, c_.FValSetsMan->TenancyValuationSettingsList()->GetTenValSet(0));
  EXPECT_EQ(c_.FHOValSets, c_.FValSetsMan->HoldingObjectValuationSettingsList()->GetHOValSet(0));
  EXPECT_EQ(c_.FGlobalValSets, c_.FValSetsMan->GlobalValuationSettings());
  // The estate does not exist until SetUpStandardPortfolio builds it.
  EXPECT_EQ(c_.FEstate, nullptr);
  // The engine's own defaults, not a user's defaults file.
  EXPECT_DOUBLE_EQ(c_.FHOValSets->PurchaseCosts(), 0.068);
  EXPECT_DOUBLE_EQ(c_.FHOValSets->SaleCosts(), 0.018);
  EXPECT_TRUE(fs::is_directory(scratch_ / "work"));
  // The work folder ends in a slash, so callers append file names directly.
  EXPECT_EQ(c_.WorkFolder(), scratch_.string() + "/");
}

TEST_F(BaseTestScenarioApproachTest, StandardTenancy) {
  // The caller owns the new tenancy, and it has no parent until it is added to a holding.
  std::unique_ptr<TORUTenancy> t = c_.NewStandardTenancy();
  EXPECT_EQ(t->Parent(), nullptr);
  EXPECT_EQ(t->LeaseStart(), EncodeDate(2006, 9, 1));
  EXPECT_EQ(t->LeaseLengthInYears(), 25);
  EXPECT_EQ(t->ReviewPatternInYears(), 5);
  // The rent is 2000 a year below the rental value of 12000, so the standard tenancy has an
  // increase to come at review.
  EXPECT_EQ(t->CurrentRentPA(), Currency::FromInt(10000));
  EXPECT_EQ(t->ERV()->Amount(), Currency::FromInt(12000));
  EXPECT_EQ(t->PaymentsMade, pmQuarterly);
  EXPECT_EQ(t->RentInAdvanceOrArrears, pdInAdvance);
}

TEST_F(BaseTestScenarioApproachTest, StandardPortfolioLeavesTheTabledValues) {
  c_.SetUpStandardPortfolio();
  ASSERT_NE(c_.FEstate, nullptr);
  // The tree is portfolio, estate, tenancy, and the handles must point at the very nodes in it.
  EXPECT_EQ(c_.FEstate->Parent(), c_.FPort);
  EXPECT_EQ(c_.FEstate->NumberOfChildren(), 1);
  EXPECT_EQ(c_.FEstate->Child(0), c_.FTenancy);
  EXPECT_FALSE(c_.FPort->ChildrenUseIndividualValuationSettings());

  const TORUTenancyValuationSettings& s = *c_.FTenValSets;
  EXPECT_EQ(s.TraditionalValuationMethod(), tvmdHARDCORE);
  EXPECT_EQ(s.RentFreePeriodOnReLet(), 0);
  EXPECT_TRUE(s.UseDualRates());  // cleared, then set again by the standard rates
  // Rates are fractions, so 0.1 is ten per cent.
  EXPECT_DOUBLE_EQ(s.HardcoreRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.TopsliceRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.DiscountRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.FrothRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.ExitCapRate(), 0.1);
  EXPECT_TRUE(s.RenewLease());
  EXPECT_TRUE(s.NewLeaseLengthSameAsOld());
  EXPECT_EQ(s.LettingVoidInMonths(), 6);
  EXPECT_DOUBLE_EQ(s.Growth()->Rate(0), 0);

  const TORUGlobalValuationSettings& g = *c_.FGlobalValSets;
  EXPECT_EQ(g.ValuationInAdvanceOrArrears(), valInArrears);
  EXPECT_EQ(g.CashflowPeriods(), vpTWELVEMONTHLY);
  // The valuation date is the standard tenancy's lease start. The cash flow covers ten years to
  // 2016, while the 25-year lease runs to 2031, so the lease outlasts it.
  EXPECT_EQ(g.ValuationDate(), EncodeDate(2006, 9, 1));
  EXPECT_EQ(g.EndDate(), EncodeDate(2016, 9, 1));
  EXPECT_FALSE(g.IncludeLoansInDCF());
  EXPECT_FALSE(g.BalancingPayments());
  EXPECT_FALSE(g.AllocateGroundRentToUnits());
  EXPECT_FALSE(g.IRRExitYieldBasisDifferentFromValuation());
  EXPECT_EQ(g.IRRPurchaseCalcMethod(), IRRPurchDCF);

  // The standard portfolio overrides the engine defaults seen after SetUp: 0.068 becomes 0.05 and
  // 0.018 becomes 0.
  EXPECT_DOUBLE_EQ(c_.FHOValSets->PurchaseCosts(), 0.05);
  EXPECT_DOUBLE_EQ(c_.FHOValSets->SaleCosts(), 0);
  EXPECT_EQ(c_.FHOValSets->IRRVoidExtension(), 0);
}

TEST_F(BaseTestScenarioApproachTest, ASecondStandardSetUpReplacesTheEstateAndKeepsOtherChangedSettings) {
  c_.SetUpStandardPortfolio();
  c_.FTenValSets->SetERVPercentage(0.9);  // not a standard setting
  // This one is a standard setting, so the second set-up must put it back to 6, while the 0.9
  // above must survive.
  c_.FTenValSets->SetLettingVoidInMonths(0);
  c_.SetUpStandardPortfolio();
  ASSERT_EQ(c_.FPort->NumberOfChildren(), 1);
  // The handle has to follow the replacement: the only child left is the new estate, and FEstate
  // points to it.
  EXPECT_EQ(c_.FPort->Child(0), c_.FEstate);
  EXPECT_EQ(c_.FEstate->NumberOfChildren(), 1);
  EXPECT_EQ(c_.FEstate->Child(0), c_.FTenancy);
  EXPECT_DOUBLE_EQ(c_.FTenValSets->ERVPercentage(), 0.9);
  EXPECT_EQ(c_.FTenValSets->LettingVoidInMonths(), 6);

  // A fresh manager carries none of it.
  c_.ResetToStandardPortfolio();
  // The handle is read again after the reset and now refers to the new manager's settings.
  EXPECT_NE(c_.FTenValSets->ERVPercentage(), 0.9);
  EXPECT_EQ(c_.FPort->NumberOfChildren(), 1);
}

TEST_F(BaseTestScenarioApproachTest, TearDownAfterTheManagerWasFreedLeavesNoHandles) {
  c_.SetUpStandardPortfolio();
  // Freeing the manager frees what the handles point to, so each one must be null afterwards; a
  // handle left set would dangle.
  c_.FreePortfolioManager();
  c_.TearDown();  // freeing nothing does nothing
  EXPECT_EQ(c_.PM, nullptr);
  EXPECT_EQ(c_.FPort, nullptr);
  EXPECT_EQ(c_.FEstate, nullptr);
  EXPECT_EQ(c_.FTenancy, nullptr);
  EXPECT_EQ(c_.FValSetsMan, nullptr);
  EXPECT_EQ(c_.FGlobalValSets, nullptr);
  EXPECT_EQ(c_.FTenValSets, nullptr);
  EXPECT_EQ(c_.FHOValSets, nullptr);
  c_.NewPortfolioManager();  // the fixture's own TearDown frees it
}

TEST_F(BaseTestScenarioApproachTest, SaveCurrentPortfolioWritesTheManager) {
  c_.SetUpStandardPortfolio();
  // The work subfolder already exists, since the case's SetUp makes it.
  const std::string file = c_.WorkFolder() + "work/standard.okf";
  c_.SaveCurrentPortfolio(file);
  // The size call throws when the file is missing, so this fails for an absent file as well as an
  // empty one. The contents are not compared.
  EXPECT_GT(fs::file_size(file), 0u);
}

}  // namespace

#include "regression/uNewORUObjectTester.h"

namespace {

TEST(KestroTestsRegistration, KestroTests1HoldsItsFourClassesInOrderOnce) {
  // A repeated call must report false and add nothing.
  EXPECT_FALSE(InitializeKestroTests1());  // the unit registered at start already
  const TTestSuite& root = RegisteredTests().Root();
  int paths = 0;
  // The root's suites are counted by name because FindSuite returns a single node and would not
  // reveal a duplicate.
  for (int i = 0; i < root.NumberOfSuites(); ++i) paths += root.Suite(i)->Name() == "Kestro Tests 1" ? 1 : 0;
  EXPECT_EQ(paths, 1);
  const TTestSuite* suite = root.FindSuite("Kestro Tests 1");
  ASSERT_NE(suite, nullptr);
  const char* classes[] = {"TORUBasicObjectTestsScenarioApproach", "TORULongTests",
                           "TORUPortfolioTestsScenarioApproach", "TORUMiscObjectMethodsScenarioApproach"};
  // The count is asserted before the loop, which indexes both the suite and the four names.
  ASSERT_EQ(suite->NumberOfSuites(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(suite->Suite(i)->Name(), classes[i]);
}

}  // namespace
