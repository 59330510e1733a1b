// The detail frames of a unit driven through their widgets: the shorthand
// of the typed edits, a unit entered through the frames, saved, read back
// and valued as the same unit built in code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QTreeView>
#include <cmath>
#include <optional>
#include <string>

#include "app/dmKestro.h"
#include "app/ui/DetailsFrameFactory.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/tenancy/frAccZoned.h"
#include "app/ui/tenancy/frBreakClauses.h"
#include "app/ui/tenancy/frEventList.h"
#include "app/ui/tenancy/frOtherTenancyEvents.h"
#include "app/ui/tenancy/frSalePricePopUp.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "tests/app/KestroTestHome.h"

namespace {

const QString kPound = QString::fromUtf8("\xC2\xA3");

// Saves a picture of the window into $KESTRO_SCREENSHOTS, when set.
void Snap(QWidget& AWindow, const char* AName) {
  // An empty variable counts as unset. The result of the save is not looked at, so a picture that
  // can't be written fails no test.
  const QByteArray folder = qgetenv("KESTRO_SCREENSHOTS");
  if (!folder.isEmpty()) AWindow.grab().save(QString::fromUtf8(folder) + "/" + AName + ".png");
}

// Types into the edit as a user does and leaves it.
void Type(QLineEdit* AEdit, const QString& AText) {
  // Selecting everything first makes the typed text replace the old. Real key presses and the
  // closing Tab are needed because the boxes read their text when the user leaves them; setText
  // alone would not go that way.
  AEdit->setFocus();
  AEdit->selectAll();
  QTest::keyClicks(AEdit, AText);
  QTest::keyClick(AEdit, Qt::Key_Tab);
}

// ---- the pop-up edit's shorthand

struct TPopUpCase {
  const char* Name;
  const char* Source;  // where the expectation comes from
  TDataType Kind;
  int Decimals;
  // Goes into the shared format settings and decides whether k and m are read as thousands and
  // millions.
  const char* Currency;
  const char* Typed;
  const char* Shown;
  // What this is compared with depends on Kind: the date's serial number, the percentage as a
  // fraction, or the plain number.
  double Value;
};

class PopUpEditShorthand : public ::testing::TestWithParam<TPopUpCase> {
 protected:
  // Held for the length of each case, because the test writes the currency into the shared format
  // settings.
  FormatSettingsGuard guard_;
};

TEST_P(PopUpEditShorthand, TypedTextIsShownAndRead) {
  const TPopUpCase& c = GetParam();
  FormatSettings().CurrencyString = c.Currency;
  QWidget window;
  auto* edit = new TORUcxPopUpEdit(&window);
  edit->SetDataType(c.Kind);
  edit->SetDecimalPlaces(c.Decimals);
  edit->SetErrorMessage("Not a date");
  // Gives Tab somewhere to go; without a second widget the edit would have no way to lose the
  // focus.
  auto* other = new QLineEdit(&window);
  window.show();
  // Keyboard focus exists only in the active window, so this must come before the typing.
  QApplication::setActiveWindow(&window);
  Type(edit, c.Typed);
  EXPECT_TRUE(other->hasFocus() || !edit->hasFocus()) << c.Source;
  EXPECT_EQ(edit->text(), QString::fromUtf8(c.Shown)) << c.Source;
  // Each kind is read through its own getter. A percentage is held as a fraction, so 5.25 is shown
  // as "5.250%" and read as 0.0525; the small tolerance is for the division by 100, which is not
  // exact in binary.
  if (c.Kind == dtDateFull)
    EXPECT_EQ(edit->Date(), c.Value) << c.Source;
  else if (c.Kind == dtPercentage)
    EXPECT_NEAR(edit->UserPercentageDisplay(), c.Value, 1e-12) << c.Source;
  else
    EXPECT_EQ(edit->Value(), c.Value) << c.Source;
}

// The pound's bytes stand in a literal of their own because a hex escape takes in every hex digit
// after it: "\xA3" written together with "2,000" would be read as the escape \xA32. The same text
// "2m" gives 2,000,000 with the pound and just 2 with CHF.
INSTANTIATE_TEST_SUITE_P(
    Typing, PopUpEditShorthand,
    ::testing::Values(TPopUpCase{"ThousandsWithPound", "2K is 2,000", dtCurrency, 0, "\xC2\xA3", "2K",
                                 "\xC2\xA3"
                                 "2,000",
                                 2000},
                      TPopUpCase{"MillionsWithPound", "2m is 2,000,000", dtCurrency, 0, "\xC2\xA3", "2m",
                                 "\xC2\xA3"
                                 "2,000,000",
                                 2000000},
                      TPopUpCase{"DecimalMillions", "1.5m is 1,500,000", dtNumber, 0, "\xC2\xA3", "1.5m",
                                 "1,500,000", 1500000},
                      TPopUpCase{"OtherCurrencyIgnoresLetters", "letters mean nothing in another currency",
                                 dtNumber, 0, "CHF", "2m", "2", 2},
                      TPopUpCase{"Percentage", "5.25 typed in a 3-decimal percentage box", dtPercentage, 3,
                                 "\xC2\xA3", "5.25", "5.250%", 0.0525},
                      TPopUpCase{"PerpetualDate", "pe is the perpetual date", dtDateFull, 0, "\xC2\xA3", "pe",
                                 "Perp", 407966}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// ---- the tenancy frame

class TenancyFramesTest : public kestro_test::KestroTestHome {
 protected:
  // The new file already has a portfolio, and the estate and the unit are added to it. Both
  // pointers belong to that file and end with it, so a test must not use them after another
  // CreateNewFile.
  void SetUp() override {
    KestroTestHome::SetUp();
    dm->CreateNewFile(false);
    estate = dm->PortfolioManager()->GetPortfolio(0)->AddEstate();
    tenancy = estate->AddBlankTenancy();
    tenancy->UnitAddressName = "Shop 1";
  }
  // The frame lets go of the unit before the file is freed, as the tree does.
  void TearDown() override {
    if (frame) frame->SetDisplayObject(nullptr);
    window.hide();
    KestroTestHome::TearDown();
  }
  // The frame the tree shows for the unit, in a window of its own.
  TTenancyDetailsFrame* Show(TORUTenancy* ATenancy) {
    // The factory picks the frame by the kind of object. The cast checks that a unit gets this
    // one; otherwise the result is null, which the tests assert against before they touch a
    // widget.
    frame = dynamic_cast<TTenancyDetailsFrame*>(CreateDetailsFrameFor(ATenancy, &window));
    if (!frame) return nullptr;
    if (!window.layout()) new QVBoxLayout(&window);
    window.layout()->addWidget(frame);
    window.resize(1000, 800);
    frame->resize(1000, 800);
    frame->SetDisplayObject(ATenancy);
    window.show();
    // Without an active window, setFocus in Type would have no effect.
    QApplication::setActiveWindow(&window);
    return frame;
  }
  TORUEstate* estate = nullptr;
  TORUTenancy* tenancy = nullptr;
  // The frame becomes a child of this window through the layout and is destroyed with it, after
  // TearDown has made it let go of the unit.
  QWidget window;
  TTenancyDetailsFrame* frame = nullptr;
};

// The lease start is typed first, since a length typed as the lease end has nothing else to count
// from.
struct TShorthandCase {
  const char* Name;
  const char* Source;
  const char* LeaseStart;
  const char* Typed;
  const char* Shown;
};

class LeaseEndShorthand : public TenancyFramesTest, public ::testing::WithParamInterface<TShorthandCase> {};

// The result is checked twice, as the text in the box and as the date held by the unit, so a box
// that only rewrote its own text would fail.
TEST_P(LeaseEndShorthand, LengthTypedInTheLeaseEnd) {
  const TShorthandCase& c = GetParam();
  ASSERT_NE(Show(tenancy), nullptr);
  Type(frame->eLeaseStart, c.LeaseStart);
  Type(frame->eLeaseEnd, c.Typed);
  EXPECT_EQ(frame->eLeaseEnd->text(), c.Shown) << c.Source;
  EXPECT_EQ(ToQ(FormatDateTime("dd-mmm-yyyy", tenancy->LeaseEnd())), c.Shown) << c.Source;
}

// A length runs from the start and ends the day before: 15 years from 25-Dec-2020 reach
// 25-Dec-2035, so the lease ends on 24-Dec-2035. 2.5Y is 30 months, to 25-Jun-2023 less a day. Y10
// from 01-Mar-2020 ends on the last day of February, the 28th in 2030. A full date has no day
// taken off.
INSTANTIATE_TEST_SUITE_P(
    Typing, LeaseEndShorthand,
    ::testing::Values(
        TShorthandCase{"Years", "15 years less a day", "25-Dec-2020", "15", "24-Dec-2035"},
        TShorthandCase{"HalfYears", "2.5Y is 30 months less a day", "25-Dec-2020", "2.5Y", "24-Jun-2023"},
        TShorthandCase{"YearsAfterY", "Y10", "01-Mar-2020", "Y10", "28-Feb-2030"},
        TShorthandCase{"FullDateKept", "a date stays as typed", "25-Dec-2020", "24-Dec-2030", "24-Dec-2030"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct TERVCase {
  const char* Name;
  const char* Typed;
  // How many ground-floor entries the unit has before the product is typed; with ZonesAfter it
  // shows when one is added.
  int ZonesBefore;
  double ERV;
  const char* Shown;
  int ZonesAfter;
};

class ERVAreaTimesRate : public TenancyFramesTest, public ::testing::WithParamInterface<TERVCase> {};

TEST_P(ERVAreaTimesRate, StoresTheProductAndAZone) {
  const TERVCase& c = GetParam();
  // Added before the frame is shown, so the frame meets a unit that already has them.
  for (int i = 0; i < c.ZonesBefore; ++i) tenancy->AccomList()->AddGFAccommodation(10, 1);
  ASSERT_NE(Show(tenancy), nullptr);
  Type(frame->eERV, c.Typed);
  EXPECT_EQ(frame->eERV->text(), QString::fromUtf8(c.Shown));
  EXPECT_EQ(tenancy->ERV()->AmountUnweighted(), Currency::FromDouble(c.ERV));
  EXPECT_EQ(tenancy->AccomList()->NumberOfGFAccommodations(), c.ZonesAfter);
  EXPECT_TRUE(frame->eERV->font().bold());
}

// The product is stored as the rent whatever the unit holds, so 1000 x 25 gives 25,000 in both
// later cases. The zones differ: none becomes one and one becomes two, but a unit with two keeps
// its two.
INSTANTIATE_TEST_SUITE_P(Typing, ERVAreaTimesRate,
                         ::testing::Values(TERVCase{"NoZones", "250 x 40", 0, 10000,
                                                    "\xC2\xA3"
                                                    "10,000",
                                                    1},
                                           TERVCase{"Star", "1000*25", 1, 25000,
                                                    "\xC2\xA3"
                                                    "25,000",
                                                    2},
                                           TERVCase{"TwoZonesKept", "1000 x 25", 2, 25000,
                                                    "\xC2\xA3"
                                                    "25,000",
                                                    2}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Bad text typed into the unit's boxes is refused beside the box: the unit
// keeps its rent and its lease, and the box its figure and the focus.
struct TBadUnitInput {
  const char* Name;
  // A function and not a pointer to the box, because the table is built before any frame exists.
  // Lambdas without captures convert to it.
  TORUrzEdit* (*Box)(TTenancyDetailsFrame&);
  const char* Typed;
  // A part of the refusal text, enough to tell one reason from another.
  const char* Says;
};

class BadUnitInput : public TenancyFramesTest, public ::testing::WithParamInterface<TBadUnitInput> {};

// Good figures go in first and are asserted. Without that, a box that never stored anything would
// also seem to keep the unit unchanged.
TEST_P(BadUnitInput, IsRefusedAndTheUnitKeepsItsFigures) {
  const TBadUnitInput& c = GetParam();
  ASSERT_NE(Show(tenancy), nullptr);
  Type(frame->eLeaseStart, "1/4/2020");
  Type(frame->eLeaseEnd, "31/3/2045");
  Type(frame->eRent, "31000");
  QApplication::processEvents();
  ASSERT_EQ(tenancy->CurrentRentPA(), Currency::FromInt(31000));
  ASSERT_EQ(tenancy->LeaseStart(), EncodeDate(2020, 4, 1));
  TORUrzEdit* box = c.Box(*frame);
  // Read after the good figures are in: this is the text the box must go back to.
  const QString shown = box->text();
  Type(box, QString::fromUtf8(c.Typed));
  QApplication::processEvents();
  EXPECT_EQ(box->text(), shown);
  EXPECT_TRUE(box->RefusalMessage().contains(QString::fromUtf8(c.Says)))
      << box->RefusalMessage().toStdString();
  // Type ends with Tab, so the focus would be elsewhere if the refusal did not hold it here.
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(tenancy->CurrentRentPA(), Currency::FromInt(31000));
  EXPECT_EQ(tenancy->LeaseStart(), EncodeDate(2020, 4, 1));
  EXPECT_EQ(tenancy->LeaseEnd(), EncodeDate(2045, 3, 31));
  // The whole screen: the message beside the box is a window of its own.
  const QByteArray folder = qgetenv("KESTRO_SCREENSHOTS");
  if (!folder.isEmpty())
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder) + "/refused-" + c.Name +
                                                         ".png");
}

// EndBeforeStart is a proper date, refused only because 1/1/2019 lies before the start of 1 April
// 2020 typed earlier. The last lambda states its return type so that it fits Box even where the
// pointer's own type is a derived one.
INSTANTIATE_TEST_SUITE_P(
    Typing, BadUnitInput,
    ::testing::Values(
        TBadUnitInput{"RentInLetters", [](TTenancyDetailsFrame& f) { return f.eRent; }, "abc",
                      "is not an amount"},
        TBadUnitInput{"RentInWords", [](TTenancyDetailsFrame& f) { return f.eRent; }, "ten",
                      "is not an amount"},
        TBadUnitInput{"RentWithExponent", [](TTenancyDetailsFrame& f) { return f.eRent; }, "1e6",
                      "is not an amount"},
        TBadUnitInput{"NegativeRent", [](TTenancyDetailsFrame& f) { return f.eRent; }, "-5000", "negative"},
        TBadUnitInput{"NoSuchDay", [](TTenancyDetailsFrame& f) { return f.eLeaseStart; }, "31/02/2020",
                      "is not a date"},
        TBadUnitInput{"EndBeforeStart", [](TTenancyDetailsFrame& f) { return f.eLeaseEnd; }, "1/1/2019",
                      "end before it starts"},
        TBadUnitInput{"ReviewInWords", [](TTenancyDetailsFrame& f) -> TORUrzEdit* { return f.eNextReview; },
                      "tomorrow", "is not a date"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The date forms the tips offer all read as the same day.
TEST_F(TenancyFramesTest, TheLeaseStartReadsEveryDateFormTheTipsOffer) {
  ASSERT_NE(Show(tenancy), nullptr);
  // Each form has the day first, so "1/4/25" is 1 April and not 4 January, and the two-digit year
  // is 2025.
  for (const char* typed : {"1/4/25", "1 Apr 2025", "01042025", "1.4.2025"}) {
    Type(frame->eLeaseStart, QString::fromUtf8(typed));
    QApplication::processEvents();
    EXPECT_EQ(frame->eLeaseStart->text(), "01-Apr-2025") << typed;
    EXPECT_EQ(tenancy->LeaseStart(), EncodeDate(2025, 4, 1)) << typed;
    // Another date goes in between the forms. Otherwise a form the box ignored would pass on the
    // date left by the one before.
    Type(frame->eLeaseStart, "1/1/2001");
  }
}

// Uses the same shorthand as the lease end but with another rule: "y5" from 01-Mar-2020 is
// 01-Mar-2025 itself, where a lease end would be the day before. An uplift starts on its date; a
// lease runs up to its end.
TEST_F(TenancyFramesTest, UpliftYearsCountFromTheLeaseStartWithoutTakingADayOff) {
  tenancy->SetLeaseStart(FlexibleStrToDate("01-Mar-2020"));
  tenancy->SetLeaseLengthInYears(15);
  ASSERT_NE(Show(tenancy), nullptr);
  TOtherTenancyEventsFrame* other = frame->OtherTenancyEventsFrame;
  // The page has to be in front before the typing, since a widget on a hidden page can't take the
  // focus.
  frame->pcTenancy->setCurrentWidget(frame->tsOtherSimple);
  Type(other->edFixedUpliftDate[0], "y5");
  Type(other->edFixedUpliftAmount[0], "12k");
  EXPECT_EQ(other->edFixedUpliftDate[0]->text(), "01-Mar-2025");
  TORUFixedUpliftList* uplifts = tenancy->EventList()->FixedUpliftList();
  ASSERT_EQ(uplifts->NumberOfEvents(), 1);
  EXPECT_EQ(uplifts->FixedUplift(0)->EventDate(), FlexibleStrToDate("01-Mar-2025"));
  EXPECT_EQ(uplifts->FixedUplift(0)->UpLiftAmount(), Currency::FromInt(12000));
  // The tab's caption follows the uplift just typed, without the unit being shown again.
  EXPECT_EQ(frame->pcTenancy->tabText(frame->pcTenancy->indexOf(frame->tsOtherSimple)),
            "Other - Fixed Uplift x 1");
}

// All three events are in place before the frame is shown, so the caption must come from reading
// the unit and not from edits made in the frame.
TEST_F(TenancyFramesTest, SecondPageCaptionCountsBreaksAndUplifts) {
  tenancy->SetLeaseStart(FlexibleStrToDate("01-Mar-2020"));
  tenancy->SetLeaseLengthInYears(20);
  tenancy->EventList()->AddNewBreakClause(FlexibleStrToDate("01-Mar-2025"), true);
  tenancy->EventList()->AddNewBreakClause(FlexibleStrToDate("01-Mar-2030"), false);
  tenancy->EventList()->AddNewFixedUplift(FlexibleStrToDate("01-Mar-2027"), 15000);
  ASSERT_NE(Show(tenancy), nullptr);
  EXPECT_EQ(frame->pcTenancy->tabText(frame->pcTenancy->indexOf(frame->tsOtherSimple)),
            "Other - Break Clause x 2; Fixed Uplift x 1");
  EXPECT_TRUE(frame->OtherTenancyEventsFrame->edBreakClausesPopUp->isReadOnly())
      << "two break clauses are edited in the table only";
  // The one box shows the clause that was added with true, not the later one of 2030.
  EXPECT_EQ(frame->OtherTenancyEventsFrame->edBreakClausesPopUp->text(), "01-Mar-2025");

  TORUTenancy* plain = estate->AddBlankTenancy();
  // The same frame is given a second unit, so counts left over from the first would show up here.
  // The doubled ampersand is Qt's way of writing a plain one in a tab's text.
  frame->SetDisplayObject(plain);
  EXPECT_EQ(frame->pcTenancy->tabText(frame->pcTenancy->indexOf(frame->tsOtherSimple)),
            "Breaks, Uplifts && Payments");
}

TEST_F(TenancyFramesTest, BreakClauseTableNeedsADateOnTheActiveRow) {
  tenancy->SetLeaseStart(FlexibleStrToDate("01-Mar-2020"));
  tenancy->SetLeaseLengthInYears(20);
  ASSERT_NE(Show(tenancy), nullptr);
  TBreakClauseFrame* table = frame->OtherTenancyEventsFrame->BreakClauseFrame();
  // The table is used without opening its pop-up, so the unit has to be handed to it here.
  table->SetTenancy(tenancy);
  table->edBreakClause[0]->setText("01-Mar-2025");
  table->edIncentive[0]->setText("0.1 * R");
  // Row 0 has a date but the row marked active has none. Apply must then refuse the whole table:
  // no clause is stored, not even the complete one in row 0.
  table->rbActive[2]->setChecked(true);
  EXPECT_FALSE(table->Apply());
  ASSERT_EQ(Ui().Dialogs().size(), 1u);
  EXPECT_EQ(Ui().Dialogs()[0].text, "Selected Break Clause must have a Date");
  EXPECT_EQ(tenancy->NumberOfBreakClauses(), 0);

  // Setting the text does not expand the shorthand; the Return key does. Eight years from
  // 01-Mar-2020 give 01-Mar-2028, with no day taken off.
  table->edBreakClause[2]->setText("y8");
  table->edBreakClause[2]->setFocus();
  QTest::keyClick(table->edBreakClause[2], Qt::Key_Return);
  EXPECT_EQ(table->edBreakClause[2]->text(), "01-Mar-2028");
  EXPECT_TRUE(table->Apply());
  TORUBreakClauseList* clauses = tenancy->EventList()->BreakClauseList();
  // Row 1 was left empty and makes no clause, so rows 0 and 2 become entries 0 and 1. The selected
  // clause is the one from the active row, and the incentive is kept as the text of its formula.
  ASSERT_EQ(clauses->NumberOfEvents(), 2);
  EXPECT_EQ(clauses->GetSelectedBreakClause()->EventDate(), FlexibleStrToDate("01-Mar-2028"));
  EXPECT_EQ(clauses->BreakClause(0)->IncentiveToStay, "0.1 * R");
}

// A lease of 140 years with yearly reviews makes well over 120 events. The assertion on more than
// 130 makes sure the limit is really reached; the unit keeps them all and only the table is cut.
TEST_F(TenancyFramesTest, EventListShowsAtMost120Events) {
  tenancy->SetLeaseStart(FlexibleStrToDate("01-Jan-2000"));
  tenancy->SetLeaseLengthInYears(140);
  tenancy->SetReviewPatternInYears(1);
  ASSERT_NE(Show(tenancy), nullptr);
  TEventListFrame* events = frame->EventListFramePopUp();
  events->ShowListOfEvents();
  ASSERT_GT(tenancy->EventList()->NumberOfEvents(), 130);
  EXPECT_EQ(events->grEventList->rowCount(), TEventListFrame::kMaxEvents);
  // The lease start is still in the first row, so it is the later events that are left out.
  EXPECT_EQ(events->grEventList->item(0, 1)->text(), "01-Jan-2000");
  EXPECT_TRUE(events->pnlIndexing->isVisibleTo(events));
  // Unticked first so that the click is sure to tick it, whatever the unit began with. The click
  // also runs the handler as a user's would, and the unit has the setting before Apply is pressed.
  events->cbIndexedReviews->setChecked(false);
  events->cbIndexedReviews->click();
  EXPECT_TRUE(events->btnApply->isEnabled());
  EXPECT_TRUE(tenancy->IndexedReviews());
}

TEST_F(TenancyFramesTest, VacancyRewritesTheTenant) {
  // The text is built from the reference, not from the tenant's name. "ABC" gets " (VACANT)"
  // added, an empty reference gives "VACANT" alone, and "Vacant shop" already says so and is left
  // as it is.
  struct Case {
    const char* ref;
    const char* tenantBefore;
    const char* shown;
  } cases[] = {
      {"ABC", "Acme", "ABC (VACANT)"}, {"", "Acme", "VACANT"}, {"Vacant shop", "Acme", "Vacant shop"}};
  ASSERT_NE(Show(tenancy), nullptr);
  for (const Case& c : cases) {
    tenancy->TenantRef = c.ref;
    // The click toggles, so each round must begin with a let unit. UpdateFrame brings the tick box
    // in line with it; without that, the second click would end the vacancy instead of starting
    // it.
    tenancy->SetCurrentlyVacant(false);
    tenancy->TenantName = c.tenantBefore;
    frame->UpdateFrame();
    frame->cbVacant->click();
    EXPECT_EQ(frame->eTenant->text(), c.shown) << c.ref;
    EXPECT_FALSE(frame->eRent->isEnabled());
    EXPECT_TRUE(tenancy->CurrentlyVacant());
    EXPECT_EQ(tenancy->TenantName, c.shown);
  }
  // Unticking clears a box that holds just the vacancy text, so the word does not stay behind as a
  // tenant's name. The old tenant is not put back.
  frame->eTenant->setText("VACANT");
  frame->cbVacant->click();
  EXPECT_EQ(frame->eTenant->text(), "");
  EXPECT_TRUE(frame->eRent->isEnabled());
}

// The rate is 1, so the total equals the area: 12,349 goes down to 12,300, while 12,350, exactly
// half way, goes up to 12,400.
TEST_F(TenancyFramesTest, ERVSayRoundsTheTotalToTheNearestHundred) {
  struct Case {
    double area;
    const char* say;
  } cases[] = {{12349,
                "\xC2\xA3"
                "12,300"},
               {12350,
                "\xC2\xA3"
                "12,400"}};
  ASSERT_NE(Show(tenancy), nullptr);
  TAccZonedFrame* acc = frame->AccZonedFrame();
  for (const Case& c : cases) {
    // Entries of the round before would add to the total.
    tenancy->AccomList()->ClearGFAccomodations();
    tenancy->AccomList()->AddGFAccommodation(c.area, 1);
    acc->SetTenancy(tenancy);
    acc->btnSetERVSay->click();
    EXPECT_EQ(acc->edERVSay->text(), QString::fromUtf8(c.say)) << c.area;
    // The button puts the rounded figure into its box, and OK carries that figure over to the
    // unit.
    acc->btnOK->click();
    EXPECT_EQ(tenancy->ERV()->AmountUnweighted(), Currency::FromDouble(acc->edERVSay->Value())) << c.area;
  }
}

TEST_F(TenancyFramesTest, AccommodationTypeSwitchesTheLayoutAndIsSaved) {
  ASSERT_NE(Show(tenancy), nullptr);
  TAccZonedFrame* acc = frame->AccZonedFrame();
  ASSERT_EQ(tenancy->AccomList()->AccommodationType(), accGeneric) << "a new unit";
  acc->SetTenancy(tenancy);
  QTabWidget& pages = *acc->pcAccommodation;
  // The indexes can be kept for the whole test because a hidden tab keeps its place.
  const int ground = pages.indexOf(acc->tsZoned), second = pages.indexOf(acc->tsAncillary);
  // Everything that must change with the type is checked together, so a switch that updates only
  // some of it fails. Zoned shows the ground-floor page and names the second page "Ancillary";
  // standard hides the first and names the second "Accommodation".
  auto expectLayout = [&](bool AZoned) {
    EXPECT_EQ(acc->rbRetailZoning->isChecked(), AZoned);
    EXPECT_EQ(acc->rbStandard->isChecked(), !AZoned);
    EXPECT_EQ(pages.isTabVisible(ground), AZoned);
    EXPECT_EQ(pages.tabText(second), AZoned ? "Ancillary" : "Accommodation");
    EXPECT_EQ(pages.currentWidget(), AZoned ? acc->tsZoned : acc->tsAncillary);
    EXPECT_EQ(acc->edGroundFloorTotal->isHidden(), !AZoned);
    EXPECT_EQ(acc->btnZoningOptions->isHidden(), !AZoned);
  };
  expectLayout(false);
  // Switched there and back before anything is saved, to show that the standard layout is fully
  // restored.
  acc->rbRetailZoning->click();
  expectLayout(true);
  acc->rbStandard->click();
  expectLayout(false);

  acc->rbRetailZoning->click();
  acc->btnOK->click();
  EXPECT_EQ(tenancy->AccomList()->AccommodationType(), accZoned);
  // A second frame knows only what the unit tells it, so the zoned layout here proves that OK
  // stored the type and did not just leave it in the first frame's buttons.
  TAccZonedFrame again;
  again.SetTenancy(tenancy);
  EXPECT_TRUE(again.rbRetailZoning->isChecked());
  EXPECT_TRUE(again.pcAccommodation->isTabVisible(again.pcAccommodation->indexOf(again.tsZoned)));
}

// Runs through the whole life of the zones in one pop-up: inserted, measured, priced, one deleted,
// saved to the unit, all deleted and one added.
TEST_F(TenancyFramesTest, ZoningOptionsBuildTheZonesAndTheirRent) {
  TAccZonedFrame popup;
  TAccZonedFrame* acc = &popup;
  popup.resize(760, 480);
  popup.show();
  QApplication::setActiveWindow(&popup);
  acc->SetTenancy(tenancy);
  acc->rbRetailZoning->click();
  QStringList captions;
  for (QAction* a : acc->btnZoningOptions->menu()->actions()) captions << a->text();
  EXPECT_EQ(captions, QStringList({"Insert Standard Zones (A-D + Remainder)", "Delete All Zones",
                                   "Add New Zone", "Delete Current Zone"}));
  // The actions have the order of the captions above: 0 inserts the standard zones, 1 deletes all,
  // 2 adds one and 3 deletes the current one.
  acc->anZoning[0]->trigger();
  QAbstractItemModel& zones = *acc->grZones->model();
  ASSERT_EQ(zones.rowCount(), 5);
  // Columns are found by their heading, so the test survives a change in their order. ADD_FAILURE
  // only records the failure and goes on, so a column number still has to be returned.
  auto column = [&](const char* AHeader) {
    for (int c = 0; c < zones.columnCount(); ++c)
      if (zones.headerData(c, Qt::Horizontal).toString() == AHeader) return c;
    ADD_FAILURE() << "no column " << AHeader;
    return 0;
  };
  QStringList names, denominators;
  for (int row = 0; row < 5; ++row) {
    names << zones.index(row, column("Zone")).data().toString();
    denominators << zones.index(row, column("A /")).data().toString();
  }
  EXPECT_EQ(names, QStringList({"Zone A", "Zone B", "Zone C", "Zone D", "Remainder"}));
  // Each zone counts half as much as the one in front of it, down to a sixteenth for the
  // remainder.
  EXPECT_EQ(denominators, QStringList({"1", "2", "4", "8", "16"}));
  // By hand: 100 at A/1 and 100 at A/2 are 150 ITZA; at 100 a unit, 15,000.
  zones.setData(zones.index(0, column("Area")), "100");
  zones.setData(zones.index(1, column("Area")), "100");
  Type(acc->edZoneARate, "100");
  EXPECT_EQ(zones.index(1, column("ITZA")).data().toString(), "50");
  EXPECT_NEAR(acc->edGroundFloorTotal->Value(), 15000, 0.005);
  // 15,000 is already a round hundred, so the rounding leaves it alone.
  acc->btnSetERVSay->click();
  EXPECT_NEAR(acc->edERVSay->Value(), 15000, 0.005);
  Snap(popup, "accommodation-zones");

  // The row to delete must be the current one. The remainder has no area, so the rent stays at
  // 15,000 without it.
  acc->grZones->selectRow(4);
  acc->anZoning[3]->trigger();  // the remainder goes
  EXPECT_EQ(zones.rowCount(), 4);
  acc->btnOK->click();
  const TORUAccommodationList& list = *tenancy->AccomList();
  // Only after OK does the test look at the unit: it must hold the four zones that are left, the
  // rate and the rent.
  ASSERT_EQ(list.NumberOfGFAccommodations(), 4);
  EXPECT_DOUBLE_EQ(list.ZoneARate(), 100);
  EXPECT_EQ(tenancy->ERV()->AmountUnweighted(), Currency::FromInt(15000));

  // The table can still be used after OK. With no zones the total goes back to 0, and adding a
  // zone works from an empty table too.
  acc->anZoning[1]->trigger();
  EXPECT_EQ(zones.rowCount(), 0);
  EXPECT_NEAR(acc->edGroundFloorTotal->Value(), 0, 0.005);
  acc->anZoning[2]->trigger();
  EXPECT_EQ(zones.rowCount(), 1);
}

// The notes panel gives the charts their room only while they have 126 pixels.
struct TNotesCase {
  const char* Name;
  int WindowHeight;
  bool ChartsShown;
};

class NotesPanelResize : public TenancyFramesTest, public ::testing::WithParamInterface<TNotesCase> {};

TEST_P(NotesPanelResize, ChartsGiveWayToTheNotes) {
  const TNotesCase& c = GetParam();
  ASSERT_NE(Show(tenancy), nullptr);
  window.resize(1000, c.WindowHeight);
  // Layout changes come as posted events and one can bring on another, so a single round might
  // leave the inner panels at their old size.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const int panel = frame->pnNotes->height();
  EXPECT_EQ(frame->pnAnalysis->isVisible(), c.ChartsShown) << "notes panel " << panel;
  // With room enough the notes keep a fixed 65 pixels and the charts take the rest. Without it,
  // the notes take the panel less 20. A panel of 200, for instance, leaves 135 beside the 65, less
  // than the 146 checked here, so the charts go and the notes get 180.
  if (c.ChartsShown) {
    EXPECT_GE(frame->pnAnalysis->height(), 126) << "notes panel " << panel;
    EXPECT_EQ(frame->eNotes->height(), 65);
  } else {
    EXPECT_LT(panel - 65, 126 + 20);
    EXPECT_EQ(frame->eNotes->height(), panel - 20);
  }
  Snap(window, (std::string("tenancy-notes-") + c.Name).c_str());
  // The charts must come back once there is room: hiding them is not final.
  window.resize(1000, 800);  // and back
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_TRUE(frame->pnAnalysis->isVisible());
  EXPECT_EQ(frame->eNotes->height(), 65);
}

INSTANTIATE_TEST_SUITE_P(Heights, NotesPanelResize,
                         ::testing::Values(TNotesCase{"Tall", 800, true}, TNotesCase{"Short", 480, false}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The unit's valuation summary: the last valuation's figures for the unit.
struct THintCase {
  const char* Name;
  std::optional<TValType> Valued;  // none: nothing valued yet
  TValType ShownAs;                // the valuation type the unit carries when the hint is made
  bool HasText;
};

class UnitValuationHint : public TenancyFramesTest, public ::testing::WithParamInterface<THintCase> {};

// The estate is valued in code and the unit's summary is read in two places, the hint text and the
// label in the frame. Both must be empty or both filled, and when filled they must carry the total
// from the unit's own record.
TEST_P(UnitValuationHint, LastValuationOfTheUnit) {
  const THintCase& c = GetParam();
  estate->GlobalValuationSettings()->SetValuationDate(FlexibleStrToDate("01-Jan-2025"));
  tenancy->SetLeaseStart(FlexibleStrToDate("01-Jan-2020"));
  tenancy->SetLeaseLengthInYears(15);
  tenancy->SetCurrentRentPA(Currency::FromInt(10000));
  tenancy->ERV()->SetAmountUnweighted(Currency::FromInt(12000));
  // Stays null when nothing is valued. It is used only past the return for cases without text, and
  // each case with text has a valuation.
  TORUCFDataRecord* record = nullptr;
  if (c.Valued) {
    // The estate is valued and not the unit alone; the unit's figures are then taken from the
    // estate's scenario.
    TORUScenario* scenario = *c.Valued == vtDCF ? estate->GetDCFScenarioFromObjectsYields()
                                                : estate->GetTradScenarioFromObjectsYields();
    ASSERT_NE(scenario, nullptr);
    record = scenario->GetCFDataRecordForObject(tenancy);
    ASSERT_NE(record, nullptr);
    // Tells the manager which valuation was the last, as the hint is about that one.
    dm->PortfolioManager()->SetLastValuedObject(estate);
  }
  // Set after the valuation, so that the type shown can differ from the type valued.
  tenancy->SetValuationType(c.ShownAs);
  // A known starting value shows whether the call changed it: a hint with text raises the pause to
  // 25000, an empty one leaves 3500.
  dm->HintHidePause = 3500;
  const std::string hint = dm->CreateHTMLHintForTenancy(tenancy);
  EXPECT_EQ(!hint.empty(), c.HasText) << hint;
  EXPECT_EQ(dm->HintHidePause, c.HasText ? 25000 : 3500);
  ASSERT_NE(Show(tenancy), nullptr);
  // The frame is already open when the message goes out, and its label is read only after that.
  dm->NotifyNewCalculation.SendAfterChangeMessage();  // as a valuation run does
  frame->pcTenancy->setCurrentWidget(frame->tsValAnalysis);
  const QString shown = frame->lbValuationSummary->text();
  EXPECT_EQ(shown.isEmpty(), !c.HasText);
  if (!c.HasText) return;
  EXPECT_FALSE(shown.contains("<IND", Qt::CaseInsensitive)) << "indents become table cells";
  Snap(window, (std::string("unit-summary-") + c.Name).c_str());
  EXPECT_NE(hint.find(tenancy->DisplayName()), std::string::npos) << hint;
  const double total = c.ShownAs == vtDCF ? record->DCFValueWithoutPurchaseCosts()
                                          : record->GetTraditionalValueWithoutPurchaseCosts();
  // A total of zero would make the search for its text below prove very little.
  ASSERT_GT(total, 0);
  const std::string totalText = FloatToStrF(total, TFloatFormat::ffCurrency, 12, 0);
  EXPECT_NE(hint.find(totalText), std::string::npos) << totalText << " in " << hint;
  EXPECT_TRUE(shown.contains(ToQ(totalText))) << ToStd(shown);
  if (c.ShownAs == vtDCF) {
    // The income and the exit add up to the total.
    EXPECT_NEAR(record->DiscountedNetIncomeWithoutLoans() + record->ResidualValueDiscounted, total, 0.01);
    // The hint still has its indent tags, so the total can be looked for together with its label.
    // In the frame's label the tags have been replaced.
    EXPECT_NE(hint.find("<IND x=\"0\"><b>TOTAL:</b><IND x=\"150\">" + totalText), std::string::npos) << hint;
  }
}

// The IRR case has a valuation but still no text, because the unit carries a type other than the
// one valued.
INSTANTIATE_TEST_SUITE_P(Valuations, UnitValuationHint,
                         ::testing::Values(THintCase{"NothingValued", std::nullopt, vtDCF, false},
                                           THintCase{"DCF", vtDCF, vtDCF, true},
                                           THintCase{"Traditional", vtTrad, vtTrad, true},
                                           THintCase{"IRR", vtDCF, vtIRR, false}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TenancyFramesTest, SalePriceTabulatesTwoYearsEitherSideFromTheValuationDate) {
  // The valuation date is chosen to cut the table short. Two years before the sale of 15-Jun-2030
  // would be in June 2028, ahead of this date, so the first row is 15-Apr-2029. The far end is not
  // cut: 15-May-2032 is 23 months after the sale.
  estate->GlobalValuationSettings()->SetValuationDate(FlexibleStrToDate("01-Jan-2029"));
  tenancy->SetLeaseStart(FlexibleStrToDate("01-Jan-2020"));
  tenancy->SetLeaseLengthInYears(25);
  tenancy->SetCurrentRentPA(Currency::FromInt(10000));
  estate->SetSaleDate(FlexibleStrToDate("15-Jun-2030"));
  TSalePricePopupFrame popup;
  popup.SetEstate(estate);
  EXPECT_EQ(popup.edSaleDate->text(), "15-Jun-2030");
  // Given as a fraction: 0.05 is 5%, and the rent of 10,000 divided by it gives the price of
  // 200,000.
  popup.edSimpleYld->SetUserPercentageDisplay(0.05);
  popup.btnCalculate->click();
  ASSERT_GT(popup.grSensitivity->rowCount(), 1);
  QTableWidget& rows = *popup.grSensitivity;
  // The cell's text has only month and year, so the full date is read from the number stored
  // beside it.
  EXPECT_EQ(rows.item(0, 0)->data(Qt::UserRole).toDouble(), FlexibleStrToDate("15-Apr-2029"));
  EXPECT_EQ(rows.item(rows.rowCount() - 1, 0)->data(Qt::UserRole).toDouble(),
            FlexibleStrToDate("15-May-2032"));
  EXPECT_EQ(rows.item(0, 0)->text(), "04-29") << "each row labelled with its own date";
  EXPECT_EQ(popup.edSalePrice->Value(), 200000) << "10,000 at 5%";

  // A price has been worked out by now, yet after Cancel the pop-up must answer with -1 and 0, its
  // values for nothing chosen.
  popup.btnCancel->click();
  EXPECT_EQ(popup.SalePrice(), -1);
  EXPECT_EQ(popup.SaleDate(), 0);
}

// In the advanced view the grid's rows are the unit's events, and a change to a cell goes straight
// to them. The test goes in, adds events and comes back out.
TEST_F(TenancyFramesTest, AdvancedViewEditsTheEventsThemselves) {
  tenancy->SetLeaseStart(FlexibleStrToDate("01-Jan-2020"));
  tenancy->SetLeaseLengthInYears(10);
  tenancy->SetReviewPatternInYears(5);
  tenancy->EventList()->AddNewBreakClause(FlexibleStrToDate("01-Jan-2025"), true);
  tenancy->EventList()->AddNewBreakClause(FlexibleStrToDate("01-Jan-2027"), false);
  ASSERT_NE(Show(tenancy), nullptr);
  frame->btnSwitchToAdvanced->click();
  ASSERT_TRUE(frame->InAdvancedMode());
  EXPECT_TRUE(tenancy->UserDefinedEvents);
  EXPECT_EQ(frame->cmbPayType->count(), 6);
  QTableWidget& grid = *frame->grEventsCX;
  // Break clauses have no name of their own in this grid: each is listed as a "Lease End" with the
  // formula 0, like the real end of the lease.
  int leaseEnds = 0;
  for (int row = 0; row < grid.rowCount(); ++row)
    if (grid.item(row, TTenancyDetailsFrame::colEvent)->text() == "Lease End") {
      ++leaseEnds;
      EXPECT_EQ(grid.item(row, TTenancyDetailsFrame::colFormula)->text(), "0");
    }
  EXPECT_EQ(leaseEnds, 3) << "two break clauses and the lease end";

  frame->bbAdd->click();
  // A new row goes to the bottom, so its number is the count less one.
  const int added = grid.rowCount() - 1;
  grid.item(added, TTenancyDetailsFrame::colEvent)->setText("Rent Review");
  grid.item(added, TTenancyDetailsFrame::colDate)->setText("15-May-2023");
  grid.item(added, TTenancyDetailsFrame::colFormula)->setText("11000");
  frame->bbAdd->click();  // a row with no type is not an event
  grid.item(grid.rowCount() - 1, TTenancyDetailsFrame::colDate)->setText("15-May-2024");
  // No button is pressed after the cells are filled in: the edits themselves must have made the
  // event.
  TORUEvent* review = tenancy->EventList()->GetEventOnDate(FlexibleStrToDate("15-May-2023"));
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(GetEventTypeName(review), "Rent Review");
  EXPECT_TRUE(review->UserFixed);
  EXPECT_EQ(review->RentFormula(), "11000");
  EXPECT_EQ(tenancy->EventList()->GetEventOnDate(FlexibleStrToDate("15-May-2024")), nullptr);
  EXPECT_EQ(tenancy->NumberOfBreakClauses(), 2) << "the side list keeps the break options";

  // The question is asked inside the click, so the answer has to be waiting before it. Cancel
  // leaves the unit as it is; OK ends the advanced view and clears the unit's mark for
  // user-defined events.
  Ui().QueueAnswer(TModalResult::mrCancel);
  frame->btnSwitchSimple->click();
  EXPECT_TRUE(frame->InAdvancedMode()) << "declining changes nothing";
  Ui().QueueAnswer(TModalResult::mrOk);
  frame->btnSwitchSimple->click();
  EXPECT_FALSE(frame->InAdvancedMode());
  EXPECT_FALSE(tenancy->UserDefinedEvents);
}

// The figure of an estate valued by the traditional method.
double TradValue(TORUEstate& AEstate) {
  TORUTradScenario* scenario = AEstate.GetTradScenarioFromObjectsYields();
  return scenario && scenario->MainCFDataRecord()
             ? scenario->MainCFDataRecord()->GetTraditionalValueWithoutPurchaseCosts()
             : std::nan("");
}

// Searches depth first, and a row is tested before the rows below it. The edit text is used
// because it is the bare name. When nothing matches, the invalid index is returned, which is also
// how the recursion knows to go on.
QModelIndex FindNode(TPortfolioTreeModel& AModel, const QString& APrefix, const QModelIndex& AParent = {}) {
  for (int row = 0; row < AModel.rowCount(AParent); ++row) {
    const QModelIndex index = AModel.index(row, 0, AParent);
    if (index.data(Qt::EditRole).toString().startsWith(APrefix)) return index;
    if (const QModelIndex inner = FindNode(AModel, APrefix, index); inner.isValid()) return inner;
  }
  return {};
}

class UnitThroughTheFrames : public kestro_test::KestroTestHome {};

// The unit is made twice, once by typing into the main window and once through the model's own
// calls, and the two values must agree. The typed one also goes through a file, so anything lost
// in the frames, in saving or in loading shows up as a different field or a different figure.
TEST_F(UnitThroughTheFrames, SavedReopenedAndValuedAsTheSameUnitBuiltInCode) {
  const TDateTime start = FlexibleStrToDate("25-Dec-2020");
  const TDateTime end = FlexibleStrToDate("24-Dec-2035");
  const TDateTime breakDate = FlexibleStrToDate("25-Dec-2030");
  std::string file = root.Str() + "/unit.okf";
  {
    // The block ends the main window before the file is replaced below, so that no frame is left
    // showing a unit of the old file.
    dm->CreateNewFile(false);
    dm->PortfolioManager()->GetPortfolio(0)->AddEstate()->EstateName = "High Street";
    TORUKestroMainForm form;
    form.resize(1600, 1000);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    TUnitManagerFrame* tree = form.UnitManagerFrame();
    // The estate has to be selected before the message is sent, as the new unit goes to the place
    // selected in the tree.
    tree->tvPortfolio->setCurrentIndex(FindNode(*tree->Model(), "High Street"));
    dm->NotifyAddNewTenancy.SendAfterChangeMessage();
    auto* frame = dynamic_cast<TTenancyDetailsFrame*>(tree->CurrentDetailsFrame());
    ASSERT_NE(frame, nullptr) << "the tree shows the new unit's frame";
    Type(frame->eUnitName, "Shop 4");
    Type(frame->eTenant, "Acme Ltd");
    Type(frame->eRent, "10,000");
    Type(frame->eLeaseStart, "25/12/2020");
    // Counts from the start typed just before it: 15 years less a day is 24-Dec-2035, the end date
    // that the loaded unit is checked against.
    Type(frame->eLeaseEnd, "15");
    Type(frame->eRRFreq, "5");
    QTest::mouseClick(frame->eRRFreq, Qt::LeftButton);
    frame->btnResetRR->click();
    Snap(form, "tenancy-frame");
    // Every control of the frame lies inside the panel beside the tree.
    for (QWidget* w : frame->findChildren<QWidget*>()) {
      // Widgets on pages that are not in front are not laid out yet, so their places mean nothing.
      // For the others the right edge is translated into the viewport's coordinates and must not
      // lie beyond its width.
      if (!w->isVisible()) continue;
      EXPECT_LE(w->mapTo(tree->scDetails->viewport(), QPoint(w->width(), 0)).x(),
                tree->scDetails->viewport()->width())
          << ToStd(w->objectName()) << " " << w->metaObject()->className();
    }
    // Opens the event list as the box's own button does, so the frame inside it is filled before
    // it is used.
    frame->eNextReview->DroppedDown();
    QCheckBox* upwardOnly = frame->EventListFramePopUp()->cbUpwardOnlyReviews;
    if (!upwardOnly->isChecked()) upwardOnly->click();  // new units may take it from the user's defaults
    Snap(*frame->eNextReview->PopupWindow(), "event-list");
    frame->EventListFramePopUp()->btnOK->click();
    // Does two things: sets the rent to 10,000 and gives the unit one ground-floor entry of 250.
    // Both are checked after loading.
    Type(frame->eERV, "250 x 40");
    frame->pcTenancy->setCurrentWidget(frame->tsOtherSimple);
    Type(frame->OtherTenancyEventsFrame->edBreakClausesPopUp, "25-Dec-2030");
    Snap(form, "tenancy-other-page");
    ASSERT_TRUE(dm->SaveAsORUKestroFile(file, false));
    Ui().SetDefaultAnswer(TModalResult::mrNo);  // saved already: no second save on closing
    form.close();
  }
  // Starting from an empty file makes sure that whatever is found afterwards came from the disk.
  dm->CreateNewFile(false);
  dm->LoadORUKestroFile(file);
  TORUEstate* estate = dm->PortfolioManager()->GetPortfolio(0)->GetEstateByName("High Street");
  ASSERT_NE(estate, nullptr);
  ASSERT_EQ(estate->GetNumberOfTenancies(), 1);
  TORUTenancy& read = *estate->GetTenancy(0);
  EXPECT_EQ(read.UnitAddressName, "Shop 4");
  EXPECT_EQ(read.TenantName, "Acme Ltd");
  EXPECT_EQ(read.CurrentRentPA(), Currency::FromInt(10000));
  EXPECT_EQ(read.LeaseStart(), start);
  EXPECT_EQ(read.LeaseEnd(), end);
  EXPECT_EQ(read.ReviewPatternInYears(), 5);
  EXPECT_TRUE(read.UpwardOnlyRentReviews);
  ASSERT_EQ(read.NumberOfBreakClauses(), 1);
  EXPECT_EQ(read.EventList()->GetSelectedBreakClause()->EventDate(), breakDate);
  ASSERT_EQ(read.AccomList()->NumberOfGFAccommodations(), 1);
  EXPECT_EQ(read.AccomList()->GFAccommodation(0)->Area(), 250);
  EXPECT_NEAR(read.ERV()->AmountUnweighted().ToDouble(), 10000, 0.01);
  // Worked out now because the next new file takes this estate, and the reference to its unit,
  // away. Only the number is kept.
  const double typed = TradValue(*estate);

  dm->CreateNewFile(false);
  TORUEstate* built = dm->PortfolioManager()->GetPortfolio(0)->AddEstate();
  TORUTenancy* unit = built->AddBlankTenancy();
  unit->UnitAddressName = "Shop 4";
  unit->TenantName = "Acme Ltd";
  unit->SetCurrentRentPA(Currency::FromInt(10000));
  unit->SetLeaseStart(start);
  unit->SetLeaseEnd(end);
  unit->SetReviewPatternInYears(5);
  // Set outright, as the frames' pass also makes sure of it; a user default could otherwise make
  // the two units differ.
  unit->UpwardOnlyRentReviews = true;
  unit->EventList()->AddNewBreakClause(breakDate, true);
  // Area 250 at a rate of 40, the same pair as the typed "250 x 40". The rent is then set
  // separately, since here no box does it.
  unit->AccomList()->AddGFAccommodation(250, 40);
  unit->ERV()->SetAmountUnweighted(Currency::FromInt(10000));
  const double expected = TradValue(*built);
  // Two valuations that both came to zero would agree below without proving anything.
  ASSERT_TRUE(std::isfinite(expected) && expected > 0);
  EXPECT_NEAR(typed, expected, 0.005);
}

}  // namespace
