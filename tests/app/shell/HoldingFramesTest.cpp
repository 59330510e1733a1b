// The estate, portfolio and loan frames edit their objects through their
// controls, the edits are saved with the file and come back when it is
// opened again; the web links of the estate frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QAbstractSeries>
#include <QAction>
#include <QBarCategoryAxis>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "app/dmKestro.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "app/ui/holdings/ORUWebLinks.h"
#include "app/ui/holdings/frEstateDetails.h"
#include "app/ui/holdings/frLoanDetails.h"
#include "app/ui/holdings/frLoanOptimiser.h"
#include "app/ui/holdings/frPortfolioDetails.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/tenancy/frSalePricePopUp.h"
#include "common/ui/TORUdit.h"
#include "common/ui/TORUrzEdit.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/IniFile.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Gives the frame tests a file with one portfolio and one estate, and helpers to type into
// controls and to take edits through a save and a load. Portfolio() and Estate() look their object
// up on each call, so after SaveAndReload they return the reloaded ones. A frame keeps pointing at
// the object it was given, so the tests call SetDisplayObject(nullptr) before they reload or end.
class HoldingFramesTest : public kestro_test::KestroTestHome {
 protected:
  TORUPortfolio& Portfolio() { return *dm->PortfolioManager()->GetPortfolio(0); }
  TORUEstate& Estate() { return *Portfolio().GetEstate(0); }

  // Lets two tenants pay rent from 2020 for 25 years, valued on 1 January 2029.
  void LetToTwoTenants() {
    // Both leases run from 1 January 2020 to 31 December 2044, so they are in force on the
    // valuation date and on the sale dates used below. The rents of 10,000 and 30,000 add up to
    // 40,000 a year, which the sale price test divides by its yield, and they differ so that the
    // chart has an order to show.
    Estate().GlobalValuationSettings()->SetValuationDate(EncodeDate(2029, 1, 1));
    TORUTenancy* second = Estate().AddBlankTenancy();
    const char* tenants[] = {"Acme Stores", "Brook Bank"};
    for (int i = 0; i < 2; ++i) {
      TORUTenancy* unit = i == 0 ? Estate().GetTenancy(0) : second;
      unit->TenantName = tenants[i];
      unit->SetLeaseStart(EncodeDate(2020, 1, 1));
      unit->SetLeaseLengthInYears(25);
      unit->SetCurrentRentPA(Currency::FromInt(i == 0 ? 10000 : 30000));
    }
  }

  // Saves the file and opens it again.
  void SaveAndReload() {
    std::string path = root.Str() + "/frames.okf";
    // A failed ASSERT returns from this helper only. The load is then skipped, but the calling
    // test goes on with the tree it had.
    ASSERT_TRUE(dm->SaveAsORUKestroFile(path, false));
    dm->LoadORUKestroFile(path);
  }

  // Selecting everything first makes the typed text replace the old value. The key clicks neither
  // press Enter nor move the focus away, so editingFinished is emitted by hand for the handlers
  // that wait for it.
  static void Type(QLineEdit* AEdit, const QString& AText) {
    AEdit->setFocus();
    AEdit->selectAll();
    QTest::keyClicks(AEdit, AText);
    emit AEdit->editingFinished();
  }
};

TEST_F(HoldingFramesTest, LoanOptimiserOpensFromTheLoanFrameAndChartsEachRate) {
  auto* loan = dynamic_cast<TORULoan*>(Estate().AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->SetAnnualInterestRate(0.045);
  Estate().GetTenancy(0)->SetCurrentRentPA(Currency(50000.0));
  Estate().SetPurchasePrice(800000);
  Estate().SalePrice = 900000;
  TLoanDetailsFrame details;
  details.SetDisplayObject(loan);
  details.show();

  QStringList shown, seriesNames;
  int rows = 0;
  bool exportable = false;
  // The click further down opens a modal window and returns only when that window closes. The work
  // inside the window is therefore queued beforehand, and the zero delay lets it run as soon as
  // the window's event loop starts.
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    auto* frame = window ? window->findChild<TLoanOptimiserFrame*>() : nullptr;
    // Without the window or its frame, the lists stay empty and rows stays 0, so the checks after
    // the click fail.
    if (!frame) return;
    // The boxes are read before anything is typed, so these are the values the window opens with.
    for (TORUdit* box : {frame->edRateStart, frame->edRateEnd, frame->edRateIncrement, frame->edGearingStart,
                         frame->edGearingEnd, frame->edGearingIncrement})
      shown << window->windowTitle() + ": " + box->text();
    // Wider steps keep the table small: the defaults would give five rates by nine gearings, 45
    // rows, where these give three by three.
    Type(frame->edRateIncrement, "1");
    Type(frame->edGearingIncrement, "40");
    frame->btnBuild->click();
    rows = frame->grLoanSensitivity->model()->rowCount();
    for (QAbstractSeries* series : frame->chLoanSensitivity->chart()->series()) seriesNames << series->name();
    exportable = frame->btnExcel->isEnabled() && frame->btnPrint->isEnabled();
    // Closing the window ends its event loop, which lets the click that opened it return.
    window->close();
  });
  details.btnIRROptimisation->click();

  EXPECT_EQ(shown,
            (QStringList{"Loan Optimiser: 3.500%", "Loan Optimiser: 5.500%", "Loan Optimiser: 0.500%",
                         "Loan Optimiser: 0.000%", "Loan Optimiser: 80.000%", "Loan Optimiser: 10.000%"}))
      << "one point either side of 4.5%; the stored steps' defaults";
  EXPECT_EQ(rows, 9) << "rates 3.5, 4.5, 5.5 by gearing 0, 40, 80";
  EXPECT_EQ(seriesNames, (QStringList{"3.500%", "4.500%", "5.500%"}));
  EXPECT_TRUE(exportable);
  // Reading the ini file afresh shows that the typed steps were written to disk. They are stored
  // as the boxes display them, so a typed 1 is kept as "1.000%".
  const TMemIniFile ini(dm->IniFileName());
  EXPECT_EQ(ini.ReadString("LoanOptimiser1", "GearingIncrement", ""), "40.000%");
  EXPECT_EQ(ini.ReadString("LoanOptimiser1", "InterestIncrement", ""), "1.000%");
  EXPECT_DOUBLE_EQ(loan->AnnualInterestRate(), 0.045) << "the optimiser works on a copy";
  details.SetDisplayObject(nullptr);
}

TEST_F(HoldingFramesTest, LoanEditsAreSavedAndReload) {
  auto* loan = dynamic_cast<TORULoan*>(Estate().AddALoan());
  ASSERT_NE(loan, nullptr);
  // Six months isn't one of the choices, so the frame shows 12 Months instead. UpdateObject then
  // writes the shown choice to the loan, which is why 12 and not 6 comes back after the reload.
  loan->SetMonthsBetweenRepayments(6);
  TLoanDetailsFrame frame;
  frame.SetDisplayObject(loan);
  EXPECT_EQ(frame.edPaymentFrequency->currentText(), "12 Months") << "an interval not in the list";
  Type(frame.eDesc, "Bridging loan");
  Type(frame.eLender, "Northern Bank");
  Type(frame.edPrincipal, "50000");
  // The box takes a percentage while the loan keeps a fraction, so a typed 5 is stored as 0.05.
  Type(frame.eInterestRate, "5");
  frame.rbInterestOnly->setChecked(true);
  // UpdateObject carries the controls into the loan, and UpdateFrame then fills the frame from the
  // loan, so the title is built from the edited values.
  frame.UpdateObject();
  frame.UpdateFrame();
  EXPECT_EQ(frame.lbTitle->text().toStdString(), "Loan Details (" + loan->ShortName() + ")");
  frame.SetDisplayObject(nullptr);

  SaveAndReload();
  const TORUObject* reloaded = nullptr;
  // The loan is found by its type, so the test doesn't depend on where it stands among the
  // estate's children.
  for (int i = 0; i < Estate().NumberOfChildren(); ++i)
    if (dynamic_cast<const TORULoan*>(Estate().Child(i))) reloaded = Estate().Child(i);
  const auto* back = dynamic_cast<const TORULoan*>(reloaded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Description, "Bridging loan");
  EXPECT_EQ(back->NameOfLender, "Northern Bank");
  EXPECT_DOUBLE_EQ(back->LoanReceived(), 50000);
  EXPECT_DOUBLE_EQ(back->AnnualInterestRate(), 0.05);
  EXPECT_EQ(back->LoanType(), ltInterestOnly);
  EXPECT_EQ(back->MonthsBetweenRepayments(), 12);
}

TEST_F(HoldingFramesTest, EstateEditsAreSavedAndReload) {
  Estate().SetSaleDate(EncodeDate(9999, 9, 9));
  TEstateDetailsFrame frame;
  frame.SetDisplayObject(&Estate());
  EXPECT_TRUE(frame.edSaleDate->text().isEmpty()) << "9/9/9999 means no sale";
  EXPECT_EQ(frame.cbRepayLoan->currentText(), "Go directly into Cashflow");
  Type(frame.eEstateName, "Riverside House");
  Type(frame.edPostCode(), "SW1A 1AA");
  // Index 4 is the town box, as the check of Town after the reload confirms.
  Type(frame.AddressEdits[4], "London");
  frame.memNotes->setPlainText("First line\nSecond, with a comma");
  frame.cbSellEarly->setChecked(true);
  // The date is typed with the day first, so this is 1 June 2030 and not 6 January.
  Type(frame.edSaleDate, "1/6/2030");
  frame.AddPreviousValuation();
  TClientDataSet& previous = frame.cdPreviousValuations();
  // The added record has to be put into edit state before its fields can be set, and Post stores
  // the changes in the data set. That has to happen before UpdateObject copies the valuations to
  // the estate.
  previous.Edit();
  previous.FieldByName("NetValue").SetAsFloat(1250000);
  previous.FieldByName("Date").SetAsDateTime(EncodeDate(2024, 3, 25));
  previous.Post();
  frame.UpdateObject();
  frame.SetDisplayObject(nullptr);

  SaveAndReload();
  TORUEstate& back = Estate();
  EXPECT_EQ(back.EstateName, "Riverside House");
  EXPECT_EQ(back.BS7666Address()->PostCode, "SW1A 1AA");
  EXPECT_EQ(back.BS7666Address()->Town, "London");
  EXPECT_TRUE(back.SellPropertyEarly);
  EXPECT_EQ(back.SaleDate(), EncodeDate(2030, 6, 1));
  ASSERT_EQ(back.PreviousValuations()->NumberOfPreviousValuations(), 1);
  EXPECT_DOUBLE_EQ(back.PreviousValuations()->PreviousValuation(0)->NetValue, 1250000);
  // The notes are read through a second frame, so the line break and the comma have to survive the
  // way from the box into the file and back into a box.
  TEstateDetailsFrame again;
  again.SetDisplayObject(&back);
  EXPECT_EQ(again.memNotes->toPlainText(), "First line\nSecond, with a comma");
  again.SetDisplayObject(nullptr);
}

TEST_F(HoldingFramesTest, EstateAnalysisChartsItsTenantsUntilTheValuationIsZero) {
  LetToTwoTenants();
  TEstateDetailsFrame frame;
  frame.resize(800, 600);
  // A widget counts as visible only when its window is shown and its tab page is the current one,
  // so both are arranged before the chart's visibility is checked.
  frame.show();
  frame.SetDisplayObject(&Estate());
  const int page = frame.pcEstate->indexOf(frame.tsAnalysis);
  EXPECT_EQ(frame.pcEstate->tabText(page), "Analysis");
  ASSERT_TRUE(frame.pcEstate->isTabVisible(page));
  frame.pcEstate->setCurrentIndex(page);
  auto* analysis = frame.tsAnalysis->findChild<TAnalysisByRentChartFrame*>();
  ASSERT_NE(analysis, nullptr);
  EXPECT_TRUE(analysis->chartView->isVisible());
  EXPECT_FALSE(analysis->UsedInReports) << "set only while the estate is handed over";
  QStringList tenants;
  // The bars lie flat, so the tenants are on the vertical axis. Its first category is drawn at the
  // bottom, which puts the last one, with the larger rent, at the top.
  for (QAbstractAxis* axis : analysis->Chart()->axes(Qt::Vertical))
    if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) tenants = categories->categories();
  ASSERT_EQ(tenants.size(), 2);
  EXPECT_TRUE(tenants[0].startsWith("Acme Stores"));
  EXPECT_TRUE(tenants[1].startsWith("Brook Bank")) << "the larger rent at the top";

  frame.pcEstate->setCurrentIndex(frame.pcEstate->count() - 1);
  // The click reaches the estate at once, without a call of UpdateObject, and the tab follows it
  // in both directions.
  frame.cbValuationIsZero->click();
  EXPECT_TRUE(Estate().ValuationIsZero());
  EXPECT_FALSE(frame.pcEstate->isTabVisible(page)) << "hidden at once";
  frame.cbValuationIsZero->click();
  EXPECT_TRUE(frame.pcEstate->isTabVisible(page));
  frame.SetDisplayObject(nullptr);
}

// One size of the chart panel and whether the small chart should show at it. The cases sit on both
// sides of each limit: the chart appears from 145 pixels in the estate frame and from 150 in the
// portfolio frame.
struct TSmallChartCase {
  const char* Name;
  bool Portfolio;
  int PanelHeight;
  bool Shown;
};

// The parameter interface is added to the existing fixture. TestWithParam would bring in a second
// test base class beside the one that HoldingFramesTest already has.
class SmallRentChart : public HoldingFramesTest, public ::testing::WithParamInterface<TSmallChartCase> {};

TEST_P(SmallRentChart, ShowsOnlyInAHighEnoughPanel) {
  const TSmallChartCase& c = GetParam();
  std::unique_ptr<TBaseFrame> frame;
  if (c.Portfolio)
    frame = std::make_unique<TPortfolioDetailsFrame>();
  else
    frame = std::make_unique<TEstateDetailsFrame>();
  // The cast gives both arms of the choice one pointer type, which the shared base-class call
  // needs.
  frame->SetDisplayObject(c.Portfolio ? static_cast<TORUSaveableObject*>(&Portfolio()) : &Estate());
  frame->resize(800, 700);
  frame->show();
  QWidget* panel = frame->findChild<QWidget*>("pnChart");
  ASSERT_NE(panel, nullptr);
  auto* chart = panel->findChild<TTenancyAnalysisFrame*>("SmallerChart");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->CashflowObject(), frame->GetDisplayObject());
  // The panel is resized directly and only in height, after the frame is shown, so the result
  // depends on the height alone and not on how the frame's layout shares out the space.
  panel->resize(panel->width(), c.PanelHeight);
  EXPECT_EQ(chart->isVisible(), c.Shown);
  frame->SetDisplayObject(nullptr);
}

// The last argument names each case after its Name field. Test names may hold only letters, digits
// and underscores and must differ within the suite, so a new row has to keep to that.
INSTANTIATE_TEST_SUITE_P(Frames, SmallRentChart,
                         ::testing::Values(TSmallChartCase{"Estate144", false, 144, false},
                                           TSmallChartCase{"Estate145", false, 145, true},
                                           TSmallChartCase{"Portfolio149", true, 149, false},
                                           TSmallChartCase{"Portfolio150", true, 150, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(HoldingFramesTest, SalePriceOptimiserSetsTheEstatesPriceAndDateUnlessCancelled) {
  LetToTwoTenants();
  Estate().SetSaleDate(EncodeDate(2030, 6, 15));
  // A price that the optimiser wouldn't arrive at by itself, so that both a cancelled and an
  // accepted change can be told from it.
  Estate().SalePrice = 123456;
  Estate().SellPropertyEarly = true;
  TEstateDetailsFrame frame;
  frame.show();
  frame.SetDisplayObject(&Estate());
  QAction* dropDown = frame.edSalePrice->findChild<QAction*>("DropDown");
  ASSERT_NE(dropDown, nullptr);
  auto* optimiser = qobject_cast<TSalePricePopupFrame*>(frame.edSalePrice->PopupControl());
  ASSERT_NE(optimiser, nullptr);

  dropDown->trigger();
  ASSERT_TRUE(frame.edSalePrice->IsDroppedDown());
  optimiser->edSimpleYld->SetUserPercentageDisplay(0.05);
  optimiser->btnIncrementOneMonth->click();
  optimiser->btnCancel->click();
  EXPECT_FALSE(frame.edSalePrice->IsDroppedDown());
  EXPECT_DOUBLE_EQ(Estate().SalePrice, 123456) << "cancel leaves the estate alone";
  EXPECT_EQ(Estate().SaleDate(), EncodeDate(2030, 6, 15));

  // The second round starts again from the estate's own values. The month added before Cancel is
  // gone, so one step leads from 15 June to 15 July; had it been kept, the date would be 15
  // August.
  dropDown->trigger();
  optimiser->edSimpleYld->SetUserPercentageDisplay(0.05);
  optimiser->btnIncrementOneMonth->click();
  optimiser->btnOK->click();
  EXPECT_FALSE(frame.edSalePrice->IsDroppedDown());
  // The two rents make 40,000 a year, and 40,000 / 0.05 = 800,000.
  EXPECT_DOUBLE_EQ(Estate().SalePrice, 800000) << "40,000 a year at 5%";
  EXPECT_EQ(Estate().SaleDate(), EncodeDate(2030, 7, 15)) << "a month on";
  EXPECT_EQ(frame.edSalePrice->Value(), 800000);
  EXPECT_EQ(frame.edSaleDate->Date(), EncodeDate(2030, 7, 15)) << "the box shows the date";
  frame.SetDisplayObject(nullptr);
}

TEST_F(HoldingFramesTest, PortfolioEditsAreSavedAndAnsweringNoKeepsTheUnit) {
  Portfolio().DimensionsAreMetric = false;
  TPortfolioDetailsFrame frame;
  frame.SetDisplayObject(&Portfolio());
  // The keys are sent without the Type helper, because its editingFinished signal would hide
  // whether the name is written while it is being typed.
  frame.ePortfolioName->setFocus();
  frame.ePortfolioName->selectAll();
  QTest::keyClicks(frame.ePortfolioName, "North");
  EXPECT_EQ(Portfolio().PortfolioName, "North") << "written keystroke by keystroke";
  Type(frame.edClientName, "Pension Fund");
  frame.edCurrency->setCurrentText("XYZ");
  const double area = Portfolio().GetTotalArea();
  // The question comes up inside the click, so the answer has to be waiting before it. No puts the
  // imperial button back and leaves the area unconverted.
  Ui().QueueAnswer(TModalResult::mrNo);
  frame.rbMetric->click();
  EXPECT_TRUE(frame.rbImperial->isChecked());
  frame.UpdateObject();
  EXPECT_FALSE(Portfolio().DimensionsAreMetric);
  EXPECT_DOUBLE_EQ(Portfolio().GetTotalArea(), area);
  frame.SetDisplayObject(nullptr);

  SaveAndReload();
  EXPECT_EQ(Portfolio().PortfolioName, "North");
  // The client name typed in the portfolio frame is kept by the portfolio manager, not by the
  // portfolio.
  EXPECT_EQ(dm->PortfolioManager()->ClientName, "Pension Fund");
  EXPECT_EQ(Portfolio().Currency, "XYZ") << "a code not in the list is kept as typed";
}

// One kind of link with the place details it is given and a piece of text that its address must
// contain.
struct TLinkCase {
  const char* Name;
  TWebLinkType Type;
  const char* PostCode;
  const char* Town;
  bool Coordinates;
  const char* Contains;  // "" for no address
};

class WebLinks : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(WebLinks, BuildTheirAddress) {
  const TLinkCase& c = GetParam();
  TORUWebLinks links;
  links.SetPostCode(c.PostCode);
  links.TownName = c.Town;
  if (c.Coordinates) {
    links.Latitude = 51.5;
    links.Longitude = -0.14;
  }
  const QString address = links.Link(c.Type)->Address();
  // The empty case needs its own check, because every string contains the empty string. In the
  // other branch the added & marks where a value stops: "Postcode=SW1&" matches a postcode cut to
  // three characters but not SW1A, even when it is the last part of the address.
  if (*c.Contains == 0)
    EXPECT_TRUE(address.isEmpty()) << address.toStdString();
  else
    EXPECT_TRUE((address + "&").contains(c.Contains))
        << address.toStdString();  // the end counts as a separator
}

// The rows cover the ways an address is filled in. SW1A 1AA is cut to SW1 or SW1A where a site
// wants only the first part, and the town is used when there is no postcode. Typed text is
// encoded, so the & and = in A&B=C become %26 and %3D and can't start a new parameter. The row
// with coordinates expects no address even though it also has a postcode.
INSTANTIATE_TEST_SUITE_P(
    Sites, WebLinks,
    ::testing::Values(
        TLinkCase{"ShopPropertyCutsToThree", wlShopProperty, "SW1A 1AA", "", false, "Postcode=SW1&"},
        TLinkCase{"RetailCutsToFour", wlCompletelyRetail, "SW1A 1AA", "", false, "postcode=SW1A&"},
        TLinkCase{"AssessorsCutToFour", wlScottishAssessors, "SW1A 1AA", "", false, "SEARCH_TERM=SW1A&"},
        TLinkCase{"BingEncodesTheBlank", wlVirtualEarth, "SW1A 1AA", "", false, "where1=SW1A%201AA"},
        TLinkCase{"TownWhenNoPostcode", wlShopProperty, "", "Milton Keynes", false, "Town=Milton%20Keynes"},
        TLinkCase{"TypedTextIsEncoded", wlVirtualEarth, "A&B=C", "", false, "where1=A%26B%3DC"},
        TLinkCase{"NothingToGoOn", wlNovaLoca, "", "", false, ""},
        TLinkCase{"CoordinatesWithoutTemplate", wlVOA, "SW1A 1AA", "", true, ""},
        TLinkCase{"GoogleMapsLabelsThePlace", wlGoogleMaps, "SW1A 1AA", "London", false,
                  "q=SW1A+1AA+(London)"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
