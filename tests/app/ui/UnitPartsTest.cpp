// Parts of a unit reached from the tree and the unit frames: costs and loans
// added through the add commands, a cost whose kind changes, the property's
// diary and its calendar reminders, the accommodation adjustments and the
// unit's charts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "app/dmKestro.h"
#include "app/ui/DetailsFrameFactory.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "app/ui/costs/frFromDateCost.h"
#include "app/ui/costs/frUnitCost.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/holdings/frEstateDetails.h"
#include "app/ui/holdings/frLoanDetails.h"
#include "app/ui/tenancy/frAccZoned.h"
#include "app/ui/tenancy/frDiary.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "common/ui/ORUQtText.h"
#include "common/ORULib.h"
#include "common/ui/TORUrzEdit.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/app/KestroTestHome.h"

namespace {

// The two bytes are the UTF-8 form of the pound sign, spelt out so that the expected texts don't
// depend on the encoding the compiler assumes for this source.
const QString kPound = QString::fromUtf8("\xC2\xA3");

// Saves a picture of the window into $KESTRO_SCREENSHOTS, when set.
void Snap(QWidget& AWindow, const char* AName) {
  // An unset variable gives an empty array, so an ordinary run grabs nothing. The result of save()
  // isn't looked at, so a picture that can't be written fails no test.
  const QByteArray folder = qgetenv("KESTRO_SCREENSHOTS");
  if (!folder.isEmpty()) AWindow.grab().save(QString::fromUtf8(folder) + "/" + AName + ".png");
}

// ---- costs and loans added from the tree

enum class TFrameKind { Loan, FromDateCost, LetCost, VacantCost };

// One row of the command table. Command is a pointer to member, so a row is tied to no data module
// until the test applies it to the dm of its own run.
struct TAddCase {
  const char* Name;
  const char* Source;
  TORUNotify TKestroDM::*Command;
  bool FromUnitCost;  // the selection is a cost of the unit, not the unit
  bool OnUnit;        // the new object's parent is the unit, else the estate
  TFrameKind Frame;
};

// A null frame gives false for each kind, because dynamic_cast of null is null. A class derived
// from the expected frame would pass as well.
bool FrameIs(const TBaseFrame* AFrame, TFrameKind AKind) {
  switch (AKind) {
    case TFrameKind::Loan:
      return dynamic_cast<const TLoanDetailsFrame*>(AFrame);
    case TFrameKind::FromDateCost:
      return dynamic_cast<const TFromDateCostFrame*>(AFrame);
    case TFrameKind::LetCost:
      return dynamic_cast<const TLetUnitCostFrame*>(AFrame);
    case TFrameKind::VacantCost:
      return dynamic_cast<const TVacantUnitCostFrame*>(AFrame);
  }
  return false;
}

// Serves both the TEST_P rows and the plain TEST_F tests below. SetUp therefore must not call
// GetParam(), which has no value in a TEST_F.
class TreeAdds : public kestro_test::KestroTestHome, public ::testing::WithParamInterface<TAddCase> {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    // Must come before the portfolio is asked for: the estate and unit of the test are added to
    // portfolio 0 of this new file.
    dm->CreateNewFile(false);
    estate = dm->PortfolioManager()->GetPortfolio(0)->AddEstate();
    unit = estate->AddBlankTenancy();
    tree = std::make_unique<TUnitManagerFrame>();
    tree->resize(1200, 800);
    tree->show();
    tree->InitialiseTreeDisplay();
    // Every test starts with the unit selected, and the add commands work out their target from
    // that selection.
    tree->SelectNodeByObject(unit);
  }
  void TearDown() override {
    // Destroys the frame while the data module set up by the base fixture is still there. Left to
    // the member's destructor, it would go only after the base TearDown had run.
    tree.reset();
    KestroTestHome::TearDown();
  }
  // Plain pointers into the portfolio's tree. The fixture never deletes them, and they mean
  // nothing after TearDown.
  TORUEstate* estate = nullptr;
  TORUTenancy* unit = nullptr;
  std::unique_ptr<TUnitManagerFrame> tree;
};

// Sends one command and checks it from three sides: the parent of the new object, the child counts
// of both candidates, and the frame and node the tree ends up on.
TEST_P(TreeAdds, CreatesTheObjectWhereTheCommandSaysAndShowsItsFrame) {
  const TAddCase& c = GetParam();
  ASSERT_EQ(tree->CurrentObject(), unit);
  if (c.FromUnitCost) {
    // Adding a cost also selects it, so this moves the selection from the unit to one of its
    // children before the command under test is sent.
    dm->NotifyAddNewLetUnitCostForTenancy.SendAfterChangeMessage();
    ASSERT_EQ(tree->CurrentObject()->Parent(), unit);
  }
  // Counted after the optional cost above, so the differences below belong to the command alone.
  // In CostForUnitFromItsCost the unit already holds the let-unit cost, and its count must still
  // rise by exactly one.
  const int estateChildren = estate->NumberOfChildren(), unitChildren = unit->NumberOfChildren();
  (dm.get()->*c.Command).SendAfterChangeMessage();
  TORUObject* added = tree->CurrentObject();
  ASSERT_NE(added, nullptr);
  // The cast gives the two branches of the conditional a common type: the estate pointer can
  // convert to TORUObject*, whereas a tenancy and an estate pointer don't convert to each other.
  EXPECT_EQ(added->Parent(), c.OnUnit ? static_cast<TORUObject*>(unit) : estate) << c.Source;
  // Both parents are checked, so an object added in the wrong place or in both places fails. For
  // the Loan row the estate must gain one child and the unit none.
  EXPECT_EQ(estate->NumberOfChildren(), estateChildren + (c.OnUnit ? 0 : 1));
  EXPECT_EQ(unit->NumberOfChildren(), unitChildren + (c.OnUnit ? 1 : 0));
  EXPECT_TRUE(FrameIs(tree->CurrentDetailsFrame(), c.Frame)) << c.Source;
  EXPECT_EQ(tree->Model()->IndexOf(added), tree->tvPortfolio->currentIndex()) << "the new node is selected";
}

// The lambda makes Name the suffix of the test's name, so names must be unique and hold only
// letters, digits and underscores. Source is printed only when a check fails.
INSTANTIATE_TEST_SUITE_P(
    Commands, TreeAdds,
    ::testing::Values(
        TAddCase{"Loan", "a loan goes to the nearest holding object", &TKestroDM::NotifyAddNewLoan, false,
                 false, TFrameKind::Loan},
        TAddCase{"CostForProperty", "a cost for the property goes to the estate above the unit",
                 &TKestroDM::NotifyAddNewCostForProperty, false, false, TFrameKind::FromDateCost},
        TAddCase{"CostForUnit", "a unit's cost goes to the selected unit",
                 &TKestroDM::NotifyAddNewCostForTenancy, false, true, TFrameKind::FromDateCost},
        TAddCase{"CostForUnitFromItsCost", "with a unit's cost selected, to the cost's unit",
                 &TKestroDM::NotifyAddNewCostForTenancy, true, true, TFrameKind::FromDateCost},
        TAddCase{"LetCostForUnit", "a let-unit cost of the unit",
                 &TKestroDM::NotifyAddNewLetUnitCostForTenancy, false, true, TFrameKind::LetCost},
        TAddCase{"VacantCostForProperty", "a vacant-unit cost of the estate",
                 &TKestroDM::NotifyAddNewVacantUnitCostForProperty, false, false, TFrameKind::VacantCost},
        TAddCase{"FromDateCostForProperty", "a from-date cost of the estate",
                 &TKestroDM::NotifyAddNewFromDateCostForProperty, false, false, TFrameKind::FromDateCost}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TreeAdds, ACostWhoseKindChangesGetsTheFrameOfItsNewKind) {
  dm->NotifyAddNewLetUnitCostForTenancy.SendAfterChangeMessage();
  auto* letFrame = dynamic_cast<TLetUnitCostFrame*>(tree->CurrentDetailsFrame());
  ASSERT_NE(letFrame, nullptr);
  auto* cost = dynamic_cast<TORUAdvancedCost*>(tree->CurrentObject());
  ASSERT_NE(cost, nullptr);
  QAction* toFromDate = nullptr;
  // The action is found by its visible text, so rewording the menu entry leaves the pointer null
  // and stops the test before the trigger.
  for (QAction* a : letFrame->mbtnChangeCost->menu()->actions())
    if (a->text() == "Cost from date") toFromDate = a;
  ASSERT_NE(toFromDate, nullptr);
  // From here letFrame isn't touched again, since the tree is expected to put another frame in its
  // place.
  toFromDate->trigger();
  // The kind changes in place: the same cost object reports the new type and stays selected, and
  // only the frame around it differs.
  EXPECT_EQ(cost->AdvancedCostType(), actFromDate);
  EXPECT_EQ(tree->CurrentObject(), cost);
  auto* fromDate = dynamic_cast<TFromDateCostFrame*>(tree->CurrentDetailsFrame());
  ASSERT_NE(fromDate, nullptr) << "the tree shows the frame of the new kind";
  EXPECT_EQ(fromDate->GetDisplayObject(), cost);
}

TEST_F(TreeAdds, APropertyAddedWithAUnitSelectedGoesToThePortfolioTheCollapseSelects) {
  TORUPortfolio* portfolio = dm->PortfolioManager()->GetPortfolio(0);
  // The count before the command is also the index of the property it appends: with one property
  // present, the new one is GetEstate(1).
  const int estates = portfolio->NumberOfProperties();
  dm->NotifyAddNewProperty.SendAfterChangeMessage();
  ASSERT_EQ(portfolio->NumberOfProperties(), estates + 1) << "the unit's portfolio gets the property";
  TORUEstate* added = portfolio->GetEstate(estates);
  EXPECT_EQ(tree->CurrentObject(), added);
  EXPECT_TRUE(dynamic_cast<TEstateDetailsFrame*>(tree->CurrentDetailsFrame()));
  // Row 0 without a parent is the first root of the model. It must be open for the new property to
  // be seen, while the estate that held the selected unit is closed.
  EXPECT_TRUE(tree->tvPortfolio->isExpanded(tree->Model()->index(0, 0)))
      << "the first root shows its properties";
  EXPECT_FALSE(tree->tvPortfolio->isExpanded(tree->Model()->IndexOf(estate))) << "the rest stays collapsed";
}

TEST_F(TreeAdds, TheHintOverAUnitIsItsValuationSummaryWhileTheMenuSaysSo) {
  unit->UnitAddressName = "Shop 9";
  unit->SetLeaseStart(FlexibleStrToDate("01-Jan-2020"));
  unit->SetLeaseLengthInYears(15);
  unit->SetCurrentRentPA(Currency::FromInt(10000));
  ASSERT_NE(estate->GetDCFScenarioFromObjectsYields(), nullptr);
  dm->PortfolioManager()->SetLastValuedObject(estate);
  tree->SelectNodeByObject(unit);
  // Gives the centre of an object's row in viewport coordinates, which both HintAt and the help
  // event's local position use. It is worked out afresh on each call, so a change of layout can't
  // leave it stale.
  const auto at = [&](TORUObject* AObject) {
    return tree->tvPortfolio->visualRect(tree->Model()->IndexOf(AObject)).center();
  };

  const QString hint = tree->HintAt(at(unit));
  EXPECT_TRUE(hint.contains("Shop 9")) << ToStd(hint);
  EXPECT_TRUE(hint.contains("TOTAL")) << ToStd(hint);
  // Looks for the opening of the tag without its closing bracket and in either case, so an indent
  // tag with attributes would be caught too.
  EXPECT_FALSE(hint.contains("<IND", Qt::CaseInsensitive)) << "indents become table cells";
  EXPECT_TRUE(tree->HintAt(at(estate)).isEmpty()) << "only a unit has a summary";

  // Goes the way a real hover does. The event needs the position in the viewport and on the
  // screen, and sendEvent returns only after it has been handled, so the tooltip text can be read
  // on the next line.
  QHelpEvent help(QEvent::ToolTip, at(unit), tree->tvPortfolio->viewport()->mapToGlobal(at(unit)));
  QApplication::sendEvent(tree->tvPortfolio->viewport(), &help);
  EXPECT_TRUE(QToolTip::text().contains("Shop 9")) << ToStd(QToolTip::text());
  // Qt shows tooltips in an internal top-level widget that has no public header, so it is
  // recognised by its class name.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) Snap(*w, "tree-unit-hint");

  // Set and then put back, so that the empty hint after the menu action below can only come from
  // the menu.
  unit->SetValuationIsZero(true);
  EXPECT_TRUE(tree->HintAt(at(unit)).isEmpty()) << "a unit valued at nil shows none";
  unit->SetValuationIsZero(false);
  tree->miShowValuationSummaryInHints->trigger();
  EXPECT_TRUE(tree->HintAt(at(unit)).isEmpty()) << "the menu check turns the summary off";
}

// ---- the property's diary

class DiaryTest : public kestro_test::KestroTestHome {
 protected:
  // A lease from 25-Dec-2020 with reviews every five years puts reviews on 25-Dec-2025 and
  // 25-Dec-2030, both inside the diary's default period. The reviews are reset only after the
  // start, length and pattern they derive from are set.
  void SetUp() override {
    KestroTestHome::SetUp();
    dm->CreateNewFile(false);
    estate = dm->PortfolioManager()->GetPortfolio(0)->AddEstate();
    estate->EstateName = "High Street";
    TORUTenancy* unit = estate->AddBlankTenancy();
    unit->UnitAddressName = "Shop 1";
    // The comma matters: the calendar test expects it escaped with a backslash in the SUMMARY
    // line.
    unit->TenantName = "Acme, Ltd";
    unit->SetLeaseStart(FlexibleStrToDate("25-Dec-2020"));
    unit->SetLeaseLengthInYears(15);
    unit->SetReviewPatternInYears(5);
    unit->ResetRentReviewsFromLeaseStart();
    estate->PrepareForValuation();
  }
  TORUEstate* estate = nullptr;
  // A date is a count of days with the time as a fraction, so adding 0.5 gives noon. As a member,
  // the guard is in force before SetUp and throughout the test.
  ClockGuard clock{FlexibleStrToDate("01-Jan-2021") + 0.5};
};

TEST_F(DiaryTest, ListsTheEventsBetweenTheDatesByDate) {
  TEstateDetailsFrame frame;
  frame.resize(700, 600);
  frame.show();
  frame.SetDisplayObject(estate);
  auto* diary = frame.findChild<TDiaryFrame*>();
  ASSERT_NE(diary, nullptr) << "the property frame has its diary page";
  EXPECT_EQ(frame.pcEstate->tabText(frame.pcEstate->indexOf(diary)), "Diary");
  EXPECT_EQ(diary->edStartDate->text(), "01-Jan-2021");
  // The ten years from 2021 to 2030 hold two leap days, so 3652 days lead to 01-Jan-2031 and 3653
  // to the day after.
  EXPECT_EQ(diary->edEndDate->text(), "02-Jan-2031") << "today plus 3653 days";
  diary->btnFind->click();
  ASSERT_EQ(diary->grDiaryList->model()->columnCount(), 4);
  const char* columns[] = {"Unit", "Tenant", "Date", "Event Type"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(diary->grDiaryList->model()->headerData(i, Qt::Horizontal).toString(), columns[i]);
  TClientDataSet& rows = diary->cdEventsDiary();
  ASSERT_GE(rows.RecordCount(), 2);
  // Starts below any date in the list, so the first row passes. Later rows may equal the one
  // before, since two events can share a day.
  TDateTime last = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TDateTime date = rows.FieldByName("EventDate").AsDateTime();
    EXPECT_GE(date, last);
    EXPECT_GE(date, FlexibleStrToDate("01-Jan-2021"));
    EXPECT_LE(date, FlexibleStrToDate("02-Jan-2031"));
    last = date;
  }
  // The loop leaves the dataset past its last row. Going back to the first makes it current again,
  // and the labels checked below show the current row.
  rows.First();
  EXPECT_EQ(rows.FieldByName("EventDate").AsDateTime(), FlexibleStrToDate("25-Dec-2025"));
  EXPECT_EQ(diary->lbEventDate->text(), "25-Dec-2025");
  EXPECT_EQ(diary->lbTenant->text(), "Acme, Ltd");
  frame.pcEstate->setCurrentWidget(diary);
  frame.resize(std::max(428, frame.minimumSizeHint().width()), 600);  // as narrow as the tree makes it
  Snap(frame, "property-diary");
  // Takes the estate out of the frame before the frame is destroyed at the end of the test.
  frame.SetDisplayObject(nullptr);
}

TEST_F(DiaryTest, ReminderIsAnAllDayCalendarEntryWithADayAheadAlarm) {
  TDiaryFrame diary;
  diary.SetCashflowObject(estate);
  diary.btnFind->click();
  std::vector<std::string> opened;
  // Catches the file that would be opened and reports success, so no calendar program starts. It
  // is declared after the vector its lambda refers to, and so is removed before that vector goes.
  ShellLauncherGuard launcher([&](const std::string& ATarget, const std::string&, const std::string&) {
    opened.push_back(ATarget);
    return true;
  });
  diary.btnInsertReminder->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(Ui().Dialogs().empty()) << "a reminder after today asks nothing";
  // Binary mode keeps the CR LF pairs as written; the expected lines below include them.
  std::ifstream in(opened[0], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // In a calendar entry the end date is exclusive, so one all-day entry on 28 June ends on 29
  // June. The alarm of 1440 minutes is 24 hours before the start.
  const std::string ics = text.str();
  // 25-Dec-2025 less the default 180 days
  for (const char* line :
       {"BEGIN:VEVENT\r\n", "DTSTART;VALUE=DATE:20250628\r\n", "DTEND;VALUE=DATE:20250629\r\n",
        "SUMMARY:High Street / Shop 1 Acme\\, Ltd\r\n", "DESCRIPTION:Rent Review 25-Dec-2025\r\n",
        "TRIGGER:-PT1440M\r\n", "END:VCALENDAR\r\n"})
    EXPECT_NE(ics.find(line), std::string::npos) << line << "\nin\n" << ics;
}

// One interval case. Start does double duty: its text is the expected day, and an empty text means
// that InsertReminder returns false and nothing is opened.
struct TReminderCase {
  const char* Name;
  const char* Source;
  const char* Today;
  double Interval;
  bool Asks;
  const char* Start;  // the entry's day, "" when none is made
};

// Takes the estate and lease of DiaryTest, so each case works on the same review of 25-Dec-2025.
class DiaryReminder : public DiaryTest, public ::testing::WithParamInterface<TReminderCase> {};

TEST_P(DiaryReminder, StartsTheIntervalBeforeTheEvent) {
  const TReminderCase& c = GetParam();
  // Overrides the fixture's clock for this test. It must precede the diary, whose default period
  // starts today: the list then begins at the case's own date.
  ClockGuard today(FlexibleStrToDate(c.Today) + 0.5);
  TDiaryFrame diary;
  diary.SetCashflowObject(estate);
  diary.btnFind->click();
  diary.edInterval->SetValue(c.Interval);
  // If the question is asked it is answered with Cancel, which is why a case that asks expects no
  // reminder.
  Ui().SetDefaultAnswer(TModalResult::mrCancel);
  std::vector<std::string> opened;
  ShellLauncherGuard launcher([&](const std::string& ATarget, const std::string&, const std::string&) {
    opened.push_back(ATarget);
    return true;
  });
  // Read before inserting, so it describes the row and interval that InsertReminder is about to
  // use, even when the question is then cancelled.
  const TDiaryReminder reminder = diary.CurrentReminder();
  EXPECT_EQ(diary.InsertReminder(), *c.Start != 0) << c.Source;
  // An assertion rather than an expectation, because the next check reads the first dialog and
  // needs it to exist.
  ASSERT_EQ(Ui().Dialogs().size(), c.Asks ? 1u : 0u) << c.Source;
  if (c.Asks) {
    EXPECT_EQ(Ui().Dialogs()[0].text, "That will insert a reminder before today's date - are you sure?");
  }
  EXPECT_EQ(opened.size(), *c.Start ? 1u : 0u);
  if (*c.Start) {
    EXPECT_EQ(reminder.Start, FlexibleStrToDate(c.Start));
  }
}

// 180 days before 25-Dec-2025 is 28-Jun-2025. On 16-Sep-2025 that day has passed, so the question
// comes; on 01-Jan-2021 it lies ahead, so none does. With an interval of 0 the start is the
// event's own date, still 100 days off in September.
INSTANTIATE_TEST_SUITE_P(
    Intervals, DiaryReminder,
    ::testing::Values(TReminderCase{"HundredDaysAhead", "a row 100 days ahead with 180 days asks first",
                                    "16-Sep-2025", 180, true, ""},
                      TReminderCase{"ZeroInterval", "an interval of 0 starts on the event date",
                                    "16-Sep-2025", 0, false, "25-Dec-2025"},
                      TReminderCase{"WellAhead", "a reminder after today asks nothing", "01-Jan-2021", 180,
                                    false, "28-Jun-2025"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(DiaryCalendarText, EscapesTextAndFoldsLongLines) {
  TDiaryReminder reminder;
  // Holds each character that needs escaping and is long enough to force a fold: 8 characters of
  // "SUMMARY:", 14 of escaped text and 80 of x make 102, over the limit of 75.
  reminder.Subject = "A; B, C\\ D " + std::string(80, 'x');
  reminder.Body = "Lease End 24-Dec-2035";
  reminder.Start = FlexibleStrToDate("24-Jun-2035");
  reminder.StampUtc = "20210101T120000Z";
  reminder.Uid = "ABC@orukestro";
  const std::string ics = DiaryReminderICalendar(reminder);
  std::string unfolded;
  std::istringstream lines(ics);
  // getline removes only the LF, so each piece still ends in its CR.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 76u) << line;  // 75 octets and the CR
    // A leading space marks a continuation. Both the CR before the break and that space belong to
    // the fold, not to the text, so both are dropped when the pieces are joined.
    if (line[0] == ' ') {
      unfolded.pop_back();  // the CR of the line it continues
      unfolded += line.substr(1);
    } else {
      unfolded += "\n" + line;
    }
  }
  // Searching up to the final CR shows that the subject ends where it should, with nothing lost or
  // added at the folds.
  EXPECT_NE(unfolded.find("SUMMARY:A\\; B\\, C\\\\ D " + std::string(80, 'x') + "\r"), std::string::npos)
      << unfolded;
}

// ---- the accommodation adjustments

class AccommodationAdjustments : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    dm->CreateNewFile(false);
    unit = dm->PortfolioManager()->GetPortfolio(0)->AddEstate()->AddBlankTenancy();
    unit->AccomList()->AddGFAccommodation(1000, 20);  // 20,000 unadjusted
    unit->AccomList()->SetZoneARate(20);
  }
  TORUTenancy* unit = nullptr;
};

// Follows one 5% adjustment through the frame: typed into the grid, moved to the overall total and
// back, saved to the unit, then read again by a second frame.
TEST_F(AccommodationAdjustments, GroundFloorAdjustmentShowsItsNoteAndIsSaved) {
  TAccZonedFrame frame;
  frame.SetTenancy(unit);
  EXPECT_EQ(frame.pcAccommodation->tabText(2), "Adjustments and Notes");
  EXPECT_NEAR(frame.edGroundFloorTotal->Value(), 20000, 0.005);
  frame.anAddAdjustment->trigger();
  QAbstractItemModel& adjustments = *frame.grAdjustments->model();
  ASSERT_EQ(adjustments.rowCount(), 1);
  // Column 0 takes the percentage as a plain number and shows it back with a sign and three
  // decimals. Column 1 holds the choice of total, and column 2 the description.
  adjustments.setData(adjustments.index(0, 0), "5");
  adjustments.setData(adjustments.index(0, 2), "Corner return");
  EXPECT_EQ(adjustments.index(0, 0).data().toString(), "+5.000%");
  // The note quotes the figure before adjustment, while the total beside it has the 5% applied:
  // 20,000 x 1.05 = 21,000.
  EXPECT_EQ(frame.lbGroundFloorAdjustments->text(), "(" + kPound + "20,000 +5.000%)");
  EXPECT_NEAR(frame.edGroundFloorTotal->Value(), 21000, 0.005);
  EXPECT_EQ(frame.lbAncillaryAdjustments->text(), "");
  auto* appliesTo = qobject_cast<QComboBox*>(frame.grAdjustments->indexWidget(adjustments.index(0, 1)));
  ASSERT_NE(appliesTo, nullptr);
  appliesTo->setCurrentIndex(2);  // O = Overall
  // The same 5% now acts on the combined total, so the ground floor falls back to 20,000 and the
  // combined figure becomes 21,000. It must not count in both.
  EXPECT_NEAR(frame.edGroundFloorTotal->Value(), 20000, 0.005);
  EXPECT_NEAR(frame.edCombinedTotal->Value(), 21000, 0.005);
  EXPECT_EQ(frame.lbOverallAdjustments->text(), "(" + kPound + "20,000 +5.000%)");
  // Fetched again rather than reused, so the test doesn't depend on the combo box surviving the
  // change just made.
  appliesTo = qobject_cast<QComboBox*>(frame.grAdjustments->indexWidget(adjustments.index(0, 1)));
  ASSERT_NE(appliesTo, nullptr);
  // Back to the first choice, the ground floor, so the adjustment is saved among the ground floor
  // ones checked below.
  appliesTo->setCurrentIndex(0);
  frame.mmNotes->setPlainText("Measured on site");
  frame.pcAccommodation->setCurrentIndex(2);
  frame.resize(700, 450);
  frame.show();
  Snap(frame, "accommodation-adjustments");
  frame.SaveChanges();

  const TORUAccommodationList& list = *unit->AccomList();
  ASSERT_EQ(list.NumberOfGFAdjustments(), 1);
  // The grid works in percent but the model stores a fraction: 5 becomes 0.05.
  EXPECT_DOUBLE_EQ(list.GFAdjustment(0)->PercentageAdjustment(), 0.05);
  EXPECT_EQ(list.GFAdjustment(0)->Description(), "Corner return");
  EXPECT_EQ(list.Notes(), "Measured on site");
  // A new frame has only the unit to read from, so what it shows must have been saved and not
  // merely left in the first frame's controls.
  TAccZonedFrame again;
  again.SetTenancy(unit);
  ASSERT_EQ(again.grAdjustments->model()->rowCount(), 1);
  EXPECT_EQ(again.lbGroundFloorAdjustments->text(), "(" + kPound + "20,000 +5.000%)");
  EXPECT_EQ(again.mmNotes->toPlainText(), "Measured on site");
}

TEST_F(AccommodationAdjustments, NegativeAdjustmentKeepsItsSign) {
  // The note takes the percentage itself, not the model's fraction. An adjustment of zero gives an
  // empty text, so no bracketed note appears.
  EXPECT_EQ(TAccZonedFrame::AdjustmentNote(20000, -2.5), "(" + kPound + "20,000 -2.500%)");
  EXPECT_EQ(TAccZonedFrame::AdjustmentNote(20000, 0), "");
}

// ---- the unit's charts

class UnitCharts : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    dm->CreateNewFile(false);
    unit = dm->PortfolioManager()->GetPortfolio(0)->AddEstate()->AddBlankTenancy();
    unit->SetLeaseStart(FlexibleStrToDate("25-Dec-2020"));
    unit->SetLeaseLengthInYears(15);
    unit->SetCurrentRentPA(Currency::FromInt(10000));
  }
  // The unit is released first, then the frame destroyed, then the base fixture taken down, so the
  // frame never outlives the data it shows. The null check covers a test that stops before making
  // its frame.
  void TearDown() override {
    if (frame) frame->SetDisplayObject(nullptr);
    frame.reset();
    KestroTestHome::TearDown();
  }
  TORUTenancy* unit = nullptr;
  std::unique_ptr<TTenancyDetailsFrame> frame;
};

TEST_F(UnitCharts, SlicesForATraditionalValuationOtherwiseTheRentChart) {
  frame = std::make_unique<TTenancyDetailsFrame>(nullptr, nullptr);
  frame->resize(1000, 800);
  // Needed for the checks below: isVisible() is true only when the widget and all its ancestors
  // are shown.
  frame->show();
  frame->SetDisplayObject(unit);
  EXPECT_EQ(frame->TenancyAnalysisFrame()->CashflowObject(), unit);
  EXPECT_FALSE(frame->pnTradChart->isVisible());
  EXPECT_TRUE(frame->TenancyAnalysisFrame()->isVisible());

  // The slices chart is expected once both the option and the traditional mode are set.
  // RefreshCharts then makes the frame act on them.
  dm->SetShowTradSlicesChart(true);
  dm->SetCurrentValuationMode(vtTrad);
  frame->RefreshCharts();
  EXPECT_TRUE(frame->pnTradChart->isVisible());
  EXPECT_FALSE(frame->TenancyAnalysisFrame()->isVisible());
  EXPECT_GT(frame->ValSliceChart->Visual().Analyser().NumberOfOutputs(), 0) << "the slices are drawn";
  Snap(*frame, "tenancy-slices");

  // Both pages share one pair of charts. Changing the page moves them to a new parent, so the
  // parent widget tells which page has them.
  frame->pcTenancy->setCurrentWidget(frame->tsValAnalysis);
  EXPECT_EQ(frame->pnTradChart->parentWidget(), frame->pnValAnalysisCharts);
  EXPECT_EQ(frame->TenancyAnalysisFrame()->parentWidget(), frame->pnValAnalysisCharts);
  frame->pcTenancy->setCurrentWidget(frame->tsTenancySimple);
  EXPECT_EQ(frame->pnTradChart->parentWidget(), frame->pnAnalysis);
  // Checked again because Qt hides a widget when its parent changes, so a moved chart must be
  // shown anew.
  EXPECT_TRUE(frame->pnTradChart->isVisible());

  frame->SetDisplayObject(nullptr);
  EXPECT_EQ(frame->TenancyAnalysisFrame()->CashflowObject(), nullptr) << "the chart lets go of the unit";
}

}  // namespace
