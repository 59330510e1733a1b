// The run context of a file: the portfolio manager's cash flow and scenario
// manager are the context's, each file has its own, and the context makes the
// cash flow forget a run that refers to an object.

#include <gtest/gtest.h>

#include "model/engine/ORUCashflow.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/runs/ORUFileRunContext.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

TEST(FileRunContext, TheFilesCashflowAndScenariosAreItsRunContexts) {
  StandardPortfolio file(vpTHREEMONTHLY, valInAdvance);
  TORURunContext& context = file.manager->RunContext();
  EXPECT_NE(dynamic_cast<TORUFileRunContext*>(&context), nullptr);
  ASSERT_NE(context.Cashflow(), nullptr);
  ASSERT_NE(context.Scenarios(), nullptr);
  EXPECT_EQ(file.manager->Cashflow(), context.Cashflow());
  EXPECT_EQ(file.estate->ScenarioManager(), context.Scenarios()) << "the upward chain ends at the context";

  StandardPortfolio other(vpTHREEMONTHLY, valInAdvance);
  EXPECT_NE(other.manager->Cashflow(), context.Cashflow());
  EXPECT_NE(other.manager->ScenarioManager(), context.Scenarios());

  ASSERT_NE(file.estate->GetDCFScenarioFromObjectsYields(), nullptr);
  EXPECT_TRUE(context.Cashflow()->RefersTo(file.tenancy));
  EXPECT_FALSE(context.ForgetRunReferringTo(other.tenancy)) << "another file's unit";
  EXPECT_TRUE(context.Cashflow()->RefersTo(file.tenancy));
  EXPECT_TRUE(context.ForgetRunReferringTo(file.tenancy));
  EXPECT_FALSE(context.Cashflow()->RefersTo(file.tenancy));
  EXPECT_FALSE(context.ForgetRunReferringTo(file.tenancy)) << "nothing left to forget";
}
