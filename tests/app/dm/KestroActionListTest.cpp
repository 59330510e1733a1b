// The command list of the main data module: which command is enabled or
// shown after a selection, a valuation, a change of mode, database switch
// and saving method.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dmKestro.h"
#include "app/shell/KestroActionList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUTenancy.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Checks the enabled, visible and hint state that the data module gives its commands. One table
// drives the selection rules: each row picks or creates an object, displays it and compares a
// fixed set of commands with the row's flags. A separate test walks a single module through mode,
// valuation, database and saving method, where each step builds on the state left by the one
// before. The shortcut test needs no module and builds the command list alone.
struct TSelectionCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and hold only
  // letters and digits.
  const char* Name;
  // Which object is displayed.
  TORUCashFlowObject* (*Pick)(TORUPortfolio& APortfolio);
  // The commands of the rules enabled, in this order.
  bool ValGroupForTenancy, CopySelected, TenancyCostMain, AddTenancy, ExcelExports;
};

// The order must follow the flags in TSelectionCase and the array built from them in the test, as
// the two are matched by index. For the Property row, index 1 expects anCopySelectedObject to be
// enabled and index 2 expects actNewTenancyCostMain to be disabled.
const char* const kRuleCommands[] = {"anAddValGroupForTenancy", "anCopySelectedObject",
                                     "actNewTenancyCostMain", "anAddNewTenancy", "anExportScheduleToExcel"};

class ActionSelection : public kestro_test::KestroTestHome,
                        public ::testing::WithParamInterface<TSelectionCase> {};

TEST_P(ActionSelection, FollowsTheDisplayedObject) {
  const TSelectionCase& c = GetParam();
  TORUPortfolio& portfolio = *dm->PortfolioManager()->GetPortfolio(0);
  // Pick may create its object here, as the Unit row does by adding a blank tenancy. Each row runs
  // on a fresh module, so nothing added carries over to the next.
  dm->SetCurrentlyDisplayedObjectForEditing(c.Pick(portfolio));
  const bool expected[] = {c.ValGroupForTenancy, c.CopySelected, c.TenancyCostMain, c.AddTenancy,
                           c.ExcelExports};
  for (size_t i = 0; i < std::size(kRuleCommands); ++i)
    EXPECT_EQ(dm->ActionList1.Action(kRuleCommands[i]).Enabled, expected[i]) << kRuleCommands[i];
  // Adding a property or head lease stays possible from anywhere.
  EXPECT_TRUE(dm->ActionList1.Action("anAddNewProperty").Enabled);
  EXPECT_TRUE(dm->ActionList1.Action("anAddNewHeadLease").Enabled);
  // The three Excel exports go together.
  EXPECT_EQ(dm->ActionList1.Action("anExportReportToExcel").Enabled, c.ExcelExports);
  EXPECT_EQ(dm->ActionList1.Action("anExportCashflowToExcel").Enabled, c.ExcelExports);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ActionSelection,
    ::testing::Values(
        TSelectionCase{"Portfolio", [](TORUPortfolio& p) -> TORUCashFlowObject* { return &p; }, false, false,
                       false, false, false},
        TSelectionCase{"Property", [](TORUPortfolio& p) -> TORUCashFlowObject* { return p.GetEstate(0); },
                       false, true, false, true, true},
        TSelectionCase{
            "Unit", [](TORUPortfolio& p) -> TORUCashFlowObject* { return p.GetEstate(0)->AddBlankTenancy(); },
            true, true, true, true, true},
        TSelectionCase{
            "GroundRent",
            [](TORUPortfolio& p) -> TORUCashFlowObject* { return p.GetEstate(0)->AddGroundRent(); }, true,
            false, false, true, true},
        TSelectionCase{"CostOfUnit",
                       [](TORUPortfolio& p) -> TORUCashFlowObject* {
                         // The cast is checked at run time and gives null if the cost is not a
                         // cash flow object. This cost hangs below a unit, so the commands that
                         // add a tenancy or a tenancy cost are expected to be enabled.
                         return dynamic_cast<TORUCashFlowObject*>(
                             p.GetEstate(0)->AddBlankTenancy()->AddAdvancedCost());
                       },
                       false, true, true, true, true},
        TSelectionCase{"CostUnderPortfolio",
                       [](TORUPortfolio& p) -> TORUCashFlowObject* {
                         // The same kind of object directly under the portfolio has no property or
                         // unit above it, so adding a tenancy or a tenancy cost is off while
                         // copying and the exports stay on.
                         return dynamic_cast<TORUCashFlowObject*>(p.AddAdvancedCost());
                       },
                       false, true, false, false, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

class ActionStates : public kestro_test::KestroTestHome {};

TEST_F(ActionStates, StartStateAndTheRulesOfModeValuationDatabaseAndSavingMethod) {
  TKestroActionList& list = dm->ActionList1;
  // At start: the cash-flow export waits for a non-traditional mode, the
  // report writer for the first valuation; commands without a handler stay off.
  EXPECT_FALSE(list.Action("anExportCashflowToExcel").Enabled);
  EXPECT_FALSE(list.Action("anExportReportDataSets").Enabled);
  EXPECT_FALSE(list.Action("anShowPISCESBatchImport").Enabled);
  EXPECT_FALSE(list.Action("anSaveAsPisces2FileFull").Visible);
  EXPECT_FALSE(list.Action("anDatabaseBrowser").Visible);
  // Asking for the command outright shows that the list itself refuses to enable one without a
  // handler, whatever the caller wants.
  list.SetEnabled("anShowPISCESBatchImport", true);
  EXPECT_FALSE(list.Action("anShowPISCESBatchImport").Enabled);

  dm->SetCurrentValuationMode(vtDCF);
  EXPECT_TRUE(list.Action("anExportCashflowToExcel").Enabled);
  dm->SetCurrentValuationMode(vtTrad);
  EXPECT_FALSE(list.Action("anExportCashflowToExcel").Enabled);

  // Displaying a property switches the cash-flow export on, as the Property row shows. The false
  // expected after the valuation therefore comes from the valuation and is not left over from the
  // mode change above.
  dm->SetCurrentlyDisplayedObjectForEditing(dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0));
  // The type is set on the property before the valuation runs, so that the result is a traditional
  // one.
  dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0)->SetValuationType(vtTrad);
  dm->anDoValuationExecute();
  EXPECT_TRUE(list.Action("anExportReportDataSets").Enabled);
  EXPECT_FALSE(list.Action("anExportCashflowToExcel").Enabled) << "a traditional valuation has no cash flow";

  dm->SetDBEnabled(true);
  // The browser command was checked as hidden at the start, so the switch has to change visibility
  // as well as the enabled state.
  for (const char* name : {"anDatabaseBrowser", "actShowDBAnalysisGroups", "actDatabaseMenu"}) {
    EXPECT_TRUE(list.Action(name).Visible) << name;
    EXPECT_TRUE(list.Action(name).Enabled) << name;
  }
  dm->SetSavingMethod(smToDB);
  EXPECT_EQ(list.Action("anSaveFile").Hint, "Save the current valuation to the database");
  EXPECT_EQ(list.Action("anLoadFile").Hint, "Load a previous valuation from database");
}

// Commands without a key are skipped, since their empty strings would count as duplicates of each
// other. Each key is counted before it is stored, so its first use finds 0 and a second use fails,
// naming the later command. Keys are compared as exact text.
TEST(KestroActionList, EveryKeyAnswersOneCommand) {
  TKestroActionList list;
  std::vector<std::string> keys;
  for (const TKestroAction& a : list.Actions()) {
    if (a.ShortCut.empty()) continue;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), a.ShortCut), 0)
        << a.ShortCut << " bound twice, at " << a.Name;
    keys.push_back(a.ShortCut);
  }
  EXPECT_EQ(list.Action("anAddNewProperty").ShortCut, "Ctrl+R");
  EXPECT_EQ(list.Action("anScheduleEditor").ShortCut, "F9");
  // An unknown name throws, so a misspelt command in a test fails loudly instead of reading some
  // default state.
  EXPECT_THROW(list.Action("anNoSuchCommand"), std::out_of_range);
}

}  // namespace
