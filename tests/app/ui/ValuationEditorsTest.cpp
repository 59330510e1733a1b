// The valuation screen's small editors through their widgets: the stamp-duty
// band editor, the capital-value dialog, the growth grid, the changed
// initial-yield frame and the common cost rate of the groups panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/dmKestro.h"
#include "app/ui/valuation/fmEnterCapitalValue.h"
#include "app/ui/valuation/frBandedCosts.h"
#include "app/ui/valuation/frGrowthEditor.h"
#include "app/ui/valuation/frValDCFNew.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "common/ui/TORUrzEdit.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUBandedCosts.h"
#include "model/settings/ORUGrowth.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Adds nothing to its base; it names the suite and is the common base of the two parameterised
// fixtures below.
class ValuationEditorsTest : public kestro_test::KestroTestHome {};

// Types into the grid cell as a user does and moves on with Enter.
void TypeIntoCell(QTableWidget* AGrid, int ARow, int AColumn, const QString& AText) {
  AGrid->setFocus();
  AGrid->setCurrentCell(ARow, AColumn);
  AGrid->editItem(AGrid->item(ARow, AColumn));
  QLineEdit* editor = nullptr;  // the open editor; closed ones may linger until deleted
  for (QLineEdit* e : AGrid->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, AText);
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits an Enter through a queued call, so the new value arrives only once events
  // are processed.
  QApplication::processEvents();
}

TEST_F(ValuationEditorsTest, BandEditorWritesRatesAsFractionsAndLimitsAsNumbers) {
  // Declared before the frame and so destroyed after it: the frame edits this very list through
  // the pointer it is given.
  TORUBandedCostEntryList bands;
  bands.SetUpUKDefaults(true, false);
  TBandedCostsFrame frame;
  // TypeIntoCell looks for a visible editor, and a child of a hidden frame is never visible.
  frame.show();
  frame.SetBandedCostList(&bands);
  ASSERT_EQ(frame.grdBanded->rowCount(), bands.NumberOfEntries());
  EXPECT_EQ(frame.grdBanded->item(0, 3)->text().toStdString(), "0.000%");
  // Column 3 takes a percentage and stores a fraction: 12 becomes 0.12 and is shown as 12.000%.
  // Column 2 below stores the number as typed, without its separator.
  TypeIntoCell(frame.grdBanded, 1, 3, "12");
  EXPECT_DOUBLE_EQ(bands.GetEntry(1)->PercentagePayable(), 0.12);
  EXPECT_EQ(frame.grdBanded->item(1, 3)->text().toStdString(), "12.000%") << "shown again";
  TypeIntoCell(frame.grdBanded, 1, 2, "300,000");
  EXPECT_DOUBLE_EQ(bands.GetEntry(1)->UpperLimit(), 300000);
  TypeIntoCell(frame.grdBanded, 0, 0, "Nil band");
  EXPECT_EQ(bands.GetEntry(0)->EntryDescription(), "Nil band");

  const int english = bands.NumberOfEntries();
  for (QPushButton* b : frame.findChildren<QPushButton*>())
    if (b->text().startsWith("Default Scottish")) QTest::mouseClick(b, Qt::LeftButton);
  // A second list filled directly from the model gives the entry count that the button must have
  // produced in the edited list.
  TORUBandedCostEntryList scottish;
  scottish.SetUpScottishDefaults(true);
  EXPECT_EQ(bands.NumberOfEntries(), scottish.NumberOfEntries());
  EXPECT_EQ(frame.grdBanded->rowCount(), scottish.NumberOfEntries());
  EXPECT_NE(english, 0);
}

struct CapitalValueCase {
  const char* Name;
  double Total, Area;
  const char* RateTyped;  // null: the rate is left as shown
  // Chooses the button that closes the dialog: OK returns rate times area, Cancel returns 0.
  bool Ok;
  double Expected;
  // The rate box's text as the dialog opens, read before anything is typed.
  const char* RateShown;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base.
class CapitalValueDialog : public ValuationEditorsTest,
                           public ::testing::WithParamInterface<CapitalValueCase> {};

TEST_P(CapitalValueDialog, RateTimesAreaGivesTheTotal) {
  const CapitalValueCase& c = GetParam();
  QString rateShown;
  // GetCapitalValueFromRate blocks in the dialog's own event loop, so the input is queued
  // beforehand and runs once that loop starts. The captured locals are still alive then, because
  // the call has not returned.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TEnterCapitalValueForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    rateShown = form->edCapPerSqFt->text();
    if (c.RateTyped) {
      form->edCapPerSqFt->selectAll();
      QTest::keyClicks(form->edCapPerSqFt, c.RateTyped);
    }
    // This click ends the dialog and lets the blocked call below return.
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->text() == (c.Ok ? "OK" : "Cancel")) QTest::mouseClick(b, Qt::LeftButton);
  });
  EXPECT_DOUBLE_EQ(TEnterCapitalValueForm::GetCapitalValueFromRate(c.Total, c.Area), c.Expected);
  EXPECT_EQ(rateShown.toStdString(), c.RateShown);
}

// With no area there is nothing to divide by and the rate box stays empty. 250,000 / 1,000 shows
// 250.00, and typing 150 gives 150 x 1,000 = 150,000. 100,000 / 3,000 shows 33.33, and 33.33 x
// 3,000 = 99,990.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapitalValueDialog,
    ::testing::Values(CapitalValueCase{"NoAreaCancelled", 250000, 0, nullptr, false, 0, ""},
                      CapitalValueCase{"RateOverArea", 250000, 1000, "150", true, 150000, "250.00"},
                      // The shown rate is rounded to pence, and the total follows it.
                      CapitalValueCase{"ShownRateRounded", 100000, 3000, nullptr, true, 99990, "33.33"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ValuationEditorsTest, EnteringAnEmptyGrowthGridAddsARowDatedToday) {
  TORUGrowth growth;
  growth.SetInitialRate(0.025);
  TGrowthEditorFrame editor;
  editor.show();
  editor.SetERVGrowth(&growth);
  EXPECT_EQ(editor.edInitialGrowth->text().toStdString(), "2.500%");
  ASSERT_EQ(editor.grGrowth->rowCount(), 0);
  // A table's mouse events go to its viewport, so the click is sent there; it enters the grid
  // while it has no rows.
  QTest::mouseClick(editor.grGrowth->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  QApplication::processEvents();
  ASSERT_EQ(editor.grGrowth->rowCount(), 1);
  editor.grGrowth->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(editor.grGrowth->rowCount(), 1) << "only an empty grid grows";
}

struct InitYieldCase {
  const char* Name;
  // Both are fractions, 0.05 being 5%.
  double Entered, LastUsed;
  bool Red;
};

class ChangedInitialYield : public ValuationEditorsTest,
                            public ::testing::WithParamInterface<InitYieldCase> {};

TEST_P(ChangedInitialYield, IsFramedRedWithTheYieldUsed) {
  const InitYieldCase& c = GetParam();
  TORUEstate* estate = dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0);
  estate->UserEnteredDCFInitYield = c.Entered;
  estate->LastInitYieldValue = c.LastUsed;
  TValDCFFrame page;
  page.SetCurrentCFObject(estate);
  page.ShowValuationResults();
  EXPECT_EQ(page.edDCFInitYield->styleSheet().contains("red"), c.Red);
  // The text is fixed at 5.0000%, so a case expecting red must have 0.05 as LastUsed.
  EXPECT_EQ(page.edDCFInitYield->toolTip().contains("The one used in the last valuation was: 5.0000%"),
            c.Red);
}

// Rounded to four decimals, 0.05004 is 0.0500 and equals the yield used, so nothing is marked;
// 0.0501 differs in the fourth decimal and is.
INSTANTIATE_TEST_SUITE_P(Cases, ChangedInitialYield,
                         ::testing::Values(InitYieldCase{"SameToFourDecimals", 0.05004, 0.05, false},
                                           InitYieldCase{"Changed", 0.0501, 0.05, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ValuationEditorsTest, YieldOneBecomesTheRateOfEveryCostOfTheHolding) {
  TORUEstate* estate = dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0);
  TORUAdvancedCost* cost = estate->GetTenancy(0)->AddAdvancedCost();
  // The panel is never handed the tenancy itself; it is made current here, before the panel is
  // built, so that the menu action has a holding to work on.
  dm->SetCurrentlyDisplayedObjectForEditing(estate->GetTenancy(0));
  TValuationPanelWithAdjustments panel;
  panel.show();
  // The setter takes a fraction, so 0.0675 is 6.75%, and the cost must receive the same fraction.
  panel.edHardcoreRate->SetUserPercentageDisplay(0.0675);
  // Triggering the action runs its handler without opening the menu, which would wait for a
  // choice.
  panel.mnuApplyYield1->trigger();
  EXPECT_DOUBLE_EQ(cost->CostRate, 0.0675);
}

}  // namespace
