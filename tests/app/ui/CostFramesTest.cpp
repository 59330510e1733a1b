// The cost, ground-rent and quick-add frames driven through their widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>
#include <string>

#include "app/dmKestro.h"
#include "app/ui/DetailsFrameFactory.h"
#include "app/ui/ORUBaseFrame.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/costs/frCostFormulaExamples.h"
#include "app/ui/costs/frCostPaymentsList.h"
#include "app/ui/costs/frFromDateCost.h"
#include "app/ui/costs/frGroundRentDetails.h"
#include "app/ui/costs/frUnitCost.h"
#include "app/ui/tenancy/fmQuickAdd.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUValuationsLib.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Grabs the window into a PNG named AName, but only when KESTRO_SCREENSHOTS names a folder; unset
// or empty, nothing is written. The result of the save is not checked, so a folder that cannot be
// written to does not fail a test.
void Snap(QWidget& AWindow, const char* AName) {
  const QByteArray folder = qgetenv("KESTRO_SCREENSHOTS");
  if (!folder.isEmpty()) AWindow.grab().save(QString::fromUtf8(folder) + "/" + AName + ".png");
}

// Works as a user does: selecting all makes the first key replace the old text, and the Tab takes
// the focus away, at which point a QLineEdit reports that editing has finished. An empty AText
// sends no keys, so the old text would stay.
void Type(QLineEdit* AEdit, const QString& AText) {
  AEdit->setFocus();
  AEdit->selectAll();
  QTest::keyClicks(AEdit, AText);
  QTest::keyClick(AEdit, Qt::Key_Tab);
}

// Picks by caption, so the order of the list does not matter to the caller. A missing caption
// gives -1 and fails here, but the assertion leaves only this helper and the test goes on.
void Choose(QComboBox* ABox, const QString& AItem) {
  const int index = ABox->findText(AItem);
  ASSERT_GE(index, 0) << AItem.toStdString();
  ABox->setCurrentIndex(index);
  // setCurrentIndex does not send activated, which Qt keeps for a user's own choice, so it is sent
  // by hand for handlers that listen to it.
  emit ABox->activated(index);
}

// Gives each test a new file holding one property with one tenancy: 25 years from 1 January 2020
// at 10,000 a year. Show puts a frame for a model object into the shared window, and the tests
// then work its widgets and read the model. The model belongs to dm, so estate and tenancy are
// plain pointers that are good only until TearDown.
class CostFramesTest : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    dm->CreateNewFile(false);
    estate = dm->PortfolioManager()->GetPortfolio(0)->AddEstate();
    tenancy = estate->AddBlankTenancy();
    tenancy->SetLeaseStart(FlexibleStrToDate("01-Jan-2020"));
    tenancy->SetLeaseLengthInYears(25);
    tenancy->SetCurrentRentPA(Currency::FromInt(10000));
  }
  // The frames let go of their objects before the file is freed, as the tree does.
  void TearDown() override {
    // The window is a member, so its frames live on after this method and go only with the
    // fixture. findChildren also reaches frames nested inside other frames.
    for (TBaseFrame* frame : window.findChildren<TBaseFrame*>()) frame->SetDisplayObject(nullptr);
    window.hide();
    KestroTestHome::TearDown();
  }
  // Asks the factory for the frame instead of constructing TFrame, so the cast also checks the
  // factory's choice. Another frame type gives nullptr, which callers must test for before using
  // the result.
  template <class TFrame>
  TFrame* Show(TORUSaveableObject* AObject) {
    auto* frame = dynamic_cast<TFrame*>(CreateDetailsFrameFor(AObject, &window));
    if (!frame) return nullptr;
    // The layout is made for the first frame only; later frames in the same test join it below.
    if (!window.layout()) new QVBoxLayout(&window);
    window.layout()->addWidget(frame);
    frame->resize(900, 700);
    frame->SetDisplayObject(AObject);
    window.resize(900, 700);
    window.show();
    // Qt gives the keyboard focus only to widgets of the active window, and Type depends on focus
    // moving in and out of an edit.
    QApplication::setActiveWindow(&window);
    // An EXPECT, because the ASSERT macros return without a value and would not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(DetailsFrameFits(frame, AObject));
    return frame;
  }
  TORUEstate* estate = nullptr;
  TORUTenancy* tenancy = nullptr;
  QWidget window;
};

// The three costs all go through the same cast to TORUAdvancedCost, so that class alone could not
// decide which frame fits. The vacant frame has to refuse the other two costs and the tenancy.
TEST_F(CostFramesTest, EachKindOfCostHasItsOwnFrame) {
  auto* vacant = dynamic_cast<TORUAdvancedCost*>(tenancy->AddVacantUnitCost());
  auto* let = dynamic_cast<TORUAdvancedCost*>(tenancy->AddLetUnitCost());
  auto* fromDate = dynamic_cast<TORUAdvancedCost*>(tenancy->AddFromDateCost());
  auto* vacantFrame = Show<TVacantUnitCostFrame>(vacant);
  ASSERT_NE(vacantFrame, nullptr);
  EXPECT_FALSE(DetailsFrameFits(vacantFrame, let));
  EXPECT_FALSE(DetailsFrameFits(vacantFrame, fromDate));
  EXPECT_FALSE(DetailsFrameFits(vacantFrame, tenancy));
  EXPECT_NE(Show<TLetUnitCostFrame>(let), nullptr);
  EXPECT_NE(Show<TFromDateCostFrame>(fromDate), nullptr);
  EXPECT_NE(Show<TGroundRentFrame>(estate->AddGroundRent()), nullptr);
}

TEST_F(CostFramesTest, VacantCostAmountKindsAndFirstVoid) {
  auto* cost = dynamic_cast<TORUAdvancedCost*>(tenancy->AddVacantUnitCost());
  auto* frame = Show<TVacantUnitCostFrame>(cost);
  ASSERT_NE(frame, nullptr);
  // The kind is chosen before typing because the one edit serves several kinds. Under the
  // percentage kind a typed 5 is stored as the fraction 0.05 and shown again as "5.000%".
  Choose(frame->cmbAmountType, "A percentage of the ERV");
  Type(frame->edAmountorFormula, "5");
  EXPECT_EQ(cost->CostFormulaType, cftERVPerc);
  EXPECT_DOUBLE_EQ(cost->InputERVPercentage, 0.05);
  EXPECT_EQ(frame->edAmountorFormula->text(), "5.000%");

  Choose(frame->cmbAmountType, "A custom formula");
  EXPECT_EQ(cost->CostFormulaType, cftFormula);
  // isHidden reports the widget's own state whatever its parents do, unlike isVisible, which needs
  // the whole chain of parents to be shown.
  EXPECT_TRUE(frame->edAmountorFormula->isHidden());
  EXPECT_FALSE(frame->edCustomFormula->isHidden());

  // Ticking first gives a known start, so the click is sure to untick. A click also sends clicked,
  // which setChecked does not.
  frame->cbFirstVoidOnly->setChecked(true);
  frame->cbFirstVoidOnly->click();
  EXPECT_TRUE(cost->VoidCostRepeatedForEachPeriod) << "unticked: every void";
}

// Items are picked by caption and the outcome is compared with the enumerators. A frame that took
// the list position for the enumeration value would pass only if both had the same order.
TEST_F(CostFramesTest, LetCostPaymentIntervalsFollowTheListNotTheEnumeration) {
  auto* cost = dynamic_cast<TORUAdvancedCost*>(tenancy->AddLetUnitCost());
  auto* frame = Show<TLetUnitCostFrame>(cost);
  ASSERT_NE(frame, nullptr);
  Choose(frame->cmbWhenPaid, "Once on being let");
  EXPECT_EQ(cost->LetCostPaymentInterval(), lpiSingle);
  EXPECT_TRUE(frame->spCustomInterval->isHidden());
  Choose(frame->cmbWhenPaid, "Custom interval while it's let");
  EXPECT_EQ(cost->LetCostPaymentInterval(), lpiCustom);
  EXPECT_FALSE(frame->spCustomInterval->isHidden());
  // setValue sends valueChanged at once, so no Tab is needed for the 4 to reach the cost.
  frame->spCustomInterval->setValue(4);
  EXPECT_EQ(cost->MonthsBetweenPayments(), 4);
}

TEST_F(CostFramesTest, FromDateCostEndsAfterWholePayments) {
  // The cost hangs on the property and not on the tenancy, which the last check on
  // cbApplyToEveryUnit depends on.
  auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->AddFromDateCost());
  auto* frame = Show<TFromDateCostFrame>(cost);
  ASSERT_NE(frame, nullptr);
  Type(frame->edFirstPayment, "01-Mar-2027");
  // A fixed interval carries its own number of months, so the cost gets 3 without the custom spin
  // box being shown.
  Choose(frame->cmbWhenPaid, "Every 3 months");
  EXPECT_TRUE(frame->spCustomInterval->isHidden());
  EXPECT_EQ(cost->MonthsBetweenPayments(), 3);
  // Chosen before edCostEnd is filled, so that the number typed there is taken as a count of
  // payments.
  Choose(frame->cmbPaymentsEnd, "After this many payments");
  frame->edCostEnd->setFocus();
  frame->edCostEnd->selectAll();
  // Return finishes the edit just as leaving it does, so this covers the other way of committing.
  // 12.7 becomes 12: the fraction is cut off, where rounding would give 13.
  QTest::keyClicks(frame->edCostEnd, "12.7");
  QTest::keyClick(frame->edCostEnd, Qt::Key_Return);
  EXPECT_EQ(cost->FromDateCostPaymentsEnd(), dpeNumberOfPayments);
  EXPECT_EQ(cost->NumberOfPayments(), 12);
  // The date typed first must survive the later changes of interval and ending.
  EXPECT_EQ(cost->CostStartDate(), FlexibleStrToDate("01-Mar-2027"));

  // A revenue adjustment shows the initial-yield box and hides the rate.
  Choose(frame->cmbCostType, "Revenue adjustment");
  EXPECT_FALSE(frame->cbIncludeInInitYield->isHidden());
  EXPECT_TRUE(frame->edCostRate->isHidden());
  // Changing the type back must bring the rate edit into view again, so this checks both
  // directions of the switch.
  Choose(frame->cmbCostType, "Capital expenditure discounted at");
  EXPECT_TRUE(cost->IsCapitalExpenditure());
  EXPECT_FALSE(frame->edCostRate->isHidden());
  EXPECT_FALSE(frame->cbApplyToEveryUnit->isHidden()) << "a capital cost of a property";
  // Enlarged only for the picture; the checks above ran at the size set by Show.
  window.resize(1600, 1000);
  Snap(window, "from-date-cost-frame");
}

TEST_F(CostFramesTest, ReceiptsAreListedWithAPlus) {
  auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->AddFromDateCost());
  // The cost is filled in before the frame is shown, so the payments list is built from finished
  // values: four quarterly payments from 1 January 2027.
  cost->SetCostStartDate(FlexibleStrToDate("01-Jan-2027"));
  cost->SetFromDateCostPaymentInterval(dpi3Monthly);
  cost->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
  cost->SetNumberOfPayments(4);
  cost->InputAmount = 1000;
  // The amount stays a positive 1000; this flag alone makes it money coming in, and the list has
  // to say so with its plus sign.
  cost->IsReceipt = true;
  auto* frame = Show<TFromDateCostFrame>(cost);
  ASSERT_NE(frame, nullptr);
  QTableWidget* list = frame->PaymentsFrame()->sgCost;
  // Stops the test on an empty list, where item(0, 1) would give a null pointer.
  ASSERT_GT(list->rowCount(), 0);
  EXPECT_TRUE(list->item(0, 1)->text().startsWith("+")) << list->item(0, 1)->text().toStdString();
}

TEST_F(CostFramesTest, FormulaExampleGoesIntoTheEditAndTheCost) {
  auto* cost = dynamic_cast<TORUAdvancedCost*>(tenancy->AddLetUnitCost());
  auto* frame = Show<TLetUnitCostFrame>(cost);
  ASSERT_NE(frame, nullptr);
  TCostFormulaExamplesFrame* examples = frame->ExamplesFrame();
  // The examples frame is given both targets, the cost and the edit to write into; the checks
  // after the double click rely on the edit.
  examples->SetCost(cost);
  examples->SetEditControl(frame->edCustomFormula);
  QListWidget* achieve = examples->lbAchieve;
  const auto found = achieve->findItems("The higher of 1000 or 5% of the Unit's Rent", Qt::MatchExactly);
  // Exactly one match is required before found[0] is used.
  ASSERT_EQ(found.size(), 1);
  // The row is made current first because the signal sent by hand below does not select anything,
  // and the last check reads currentRow.
  achieve->setCurrentItem(found[0]);
  emit achieve->itemDoubleClicked(found[0]);
  EXPECT_EQ(examples->edFormula->text(), "Max (1000, TR*0.05)");
  EXPECT_EQ(frame->edCustomFormula->text(), "Max (1000, TR*0.05)");
  // The two lists run in step: the description in one and its formula in the other share a row
  // number.
  EXPECT_EQ(examples->lbEnter->currentRow(), achieve->currentRow());
}

TEST_F(CostFramesTest, GroundRentLeaseButtonsFormulaAndUplifts) {
  auto* ground = dynamic_cast<TORUGroundRent*>(estate->AddGroundRent());
  ASSERT_NE(ground, nullptr);
  ground->SetLeaseStart(FlexibleStrToDate("25-Mar-2000"));
  auto* frame = Show<TGroundRentFrame>(ground);
  ASSERT_NE(frame, nullptr);
  // The fifth button stands for 999 years. From 25 March 2000 that runs to 25 March 2999, and the
  // lease ends the day before, on the 24th.
  frame->btnLength[4]->click();
  EXPECT_EQ(frame->edLeaseEnd->text(), "24-Mar-2999");
  EXPECT_EQ(ground->LeaseEnd(), FlexibleStrToDate("24-Mar-2999"));

  // The formula is tidied on leaving the edit: ".5" gains its leading zero, and both the object
  // and the edit then hold the tidied text.
  Type(frame->eReviewFormula, ".5 * R");
  EXPECT_EQ(ground->ReviewFormula(), "0.5 * R");
  EXPECT_EQ(frame->eReviewFormula->text(), "0.5 * R");

  TGroundRentFormulaExamplesFrame* examples = frame->FormulaExamples();
  examples->SetGroundRent(ground);
  // Replaces the formula typed above, so the object must now hold the example's text and nothing
  // of "0.5 * R".
  examples->UseExample(4);
  EXPECT_EQ(ground->ReviewFormula(), "Max(R, E) * 0.1");

  TGRFixedUpliftsFrame* uplifts = frame->FixedUpliftFrame();
  // setText does not count as finished editing, so UpdateObject is called below to carry the two
  // texts over to the ground rent.
  uplifts->edDate[0]->setText("25-Mar-2030");
  uplifts->edFormula[0]->setText("5000");
  uplifts->UpdateObject();
  // Showing the object again makes the frame reload, so the count and both texts below come from
  // the ground rent and not from what was left in the edits.
  frame->SetDisplayObject(ground);
  EXPECT_EQ(frame->UpliftsText(), "Fixed Uplift x 1");
  EXPECT_EQ(uplifts->edDate[0]->text(), "25-Mar-2030") << "shown again with its own date";
  EXPECT_EQ(uplifts->edFormula[0]->text(), "5000");

  // Ticked and then clicked, so the box ends unticked and the rent edit becomes enabled. A
  // disabled edit could not take the keys typed next.
  frame->cbCurrentRentTrack->setChecked(true);
  frame->cbCurrentRentTrack->click();
  EXPECT_TRUE(frame->edCurrentRent->isEnabled());
  Type(frame->edCurrentRent, "750");
  EXPECT_EQ(ground->CurrentRentPA(), Currency::FromInt(750));
}

// One run of the dialog. Tenancies is typed and Leasehold ticked; Ok picks accept or reject;
// Answer is the result expected from QuickAdd, and the two Out fields are the numbers expected
// afterwards.
struct TQuickAddCase {
  const char* Name;
  const char* Tenancies;
  bool Leasehold;
  bool Ok;
  bool Answer;
  int TenanciesOut;
  int LeaseholdOut;
};

class QuickAddWindow : public ::testing::TestWithParam<TQuickAddCase> {};

TEST_P(QuickAddWindow, CollectsTheNumbers) {
  const TQuickAddCase& c = GetParam();
  // QuickAdd blocks while its dialog is open, so the answer is queued beforehand and runs once the
  // dialog's own event loop starts.
  QTimer::singleShot(0, [&c] {
    auto* form = qobject_cast<TQuickAddForm*>(QApplication::activeModalWidget());
    // Ends only the lambda, not the test around it.
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Quick Add");
    Type(form->edTenancies, c.Tenancies);
    form->CheckBox1->setChecked(c.Leasehold);
    c.Ok ? form->accept() : form->reject();
  });
  // Starting at -1, which no accepted case expects, shows whether a number was written: a
  // cancelled dialog must leave it alone.
  int tenancies = -1, costs = -1, loans = -1, leasehold = -1;
  EXPECT_EQ(TQuickAddForm::QuickAdd(tenancies, costs, loans, leasehold), c.Answer);
  EXPECT_EQ(tenancies, c.TenanciesOut);
  EXPECT_EQ(leasehold, c.LeaseholdOut);
  // Costs are never typed, so an accepted dialog gives 0 for them.
  EXPECT_EQ(costs, c.Ok ? 0 : -1);
}

// "2.6" comes back as 3, so a typed fraction is rounded to the nearest whole number. The cancelled
// case fills in the dialog too, yet its numbers stay at -1.
INSTANTIATE_TEST_SUITE_P(Cases, QuickAddWindow,
                         ::testing::Values(TQuickAddCase{"Rounds", "2.6", true, true, true, 3, 1},
                                           TQuickAddCase{"Defaults", "0", false, true, true, 0, 0},
                                           TQuickAddCase{"CancelKeepsNumbers", "4", true, false, false, -1,
                                                         -1}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
