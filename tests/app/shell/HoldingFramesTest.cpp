// The estate, portfolio and loan frames edit their objects through their
// controls, the edits are saved with the file and come back when it is
// opened again; the web links of the estate frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QAbstractSeries>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "app/dmKestro.h"
#include "app/ui/holdings/ORUWebLinks.h"
#include "app/ui/holdings/frEstateDetails.h"
#include "app/ui/holdings/frLoanDetails.h"
#include "app/ui/holdings/frLoanOptimiser.h"
#include "app/ui/holdings/frPortfolioDetails.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "common/ui/TORUdit.h"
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

class HoldingFramesTest : public kestro_test::KestroTestHome {
 protected:
  TORUPortfolio& Portfolio() { return *dm->PortfolioManager()->GetPortfolio(0); }
  TORUEstate& Estate() { return *Portfolio().GetEstate(0); }

  // Saves the file and opens it again.
  void SaveAndReload() {
    std::string path = root.Str() + "/frames.okf";
    ASSERT_TRUE(dm->SaveAsORUKestroFile(path, false));
    dm->LoadORUKestroFile(path);
  }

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
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    auto* frame = window ? window->findChild<TLoanOptimiserFrame*>() : nullptr;
    if (!frame) return;
    for (TORUdit* box : {frame->edRateStart, frame->edRateEnd, frame->edRateIncrement, frame->edGearingStart,
                         frame->edGearingEnd, frame->edGearingIncrement})
      shown << window->windowTitle() + ": " + box->text();
    Type(frame->edRateIncrement, "1");
    Type(frame->edGearingIncrement, "40");
    frame->btnBuild->click();
    rows = frame->grLoanSensitivity->model()->rowCount();
    for (QAbstractSeries* series : frame->chLoanSensitivity->chart()->series()) seriesNames << series->name();
    exportable = frame->btnExcel->isEnabled() && frame->btnPrint->isEnabled();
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
  const TMemIniFile ini(dm->IniFileName());
  EXPECT_EQ(ini.ReadString("LoanOptimiser1", "GearingIncrement", ""), "40.000%");
  EXPECT_EQ(ini.ReadString("LoanOptimiser1", "InterestIncrement", ""), "1.000%");
  EXPECT_DOUBLE_EQ(loan->AnnualInterestRate(), 0.045) << "the optimiser works on a copy";
  details.SetDisplayObject(nullptr);
}

TEST_F(HoldingFramesTest, LoanEditsAreSavedAndReload) {
  auto* loan = dynamic_cast<TORULoan*>(Estate().AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->SetMonthsBetweenRepayments(6);
  TLoanDetailsFrame frame;
  frame.SetDisplayObject(loan);
  EXPECT_EQ(frame.edPaymentFrequency->currentText(), "12 Months") << "an interval not in the list";
  Type(frame.eDesc, "Bridging loan");
  Type(frame.eLender, "Northern Bank");
  Type(frame.edPrincipal, "50000");
  Type(frame.eInterestRate, "5");
  frame.rbInterestOnly->setChecked(true);
  frame.UpdateObject();
  frame.UpdateFrame();
  EXPECT_EQ(frame.lbTitle->text().toStdString(), "Loan Details (" + loan->ShortName() + ")");
  frame.SetDisplayObject(nullptr);

  SaveAndReload();
  const TORUObject* reloaded = nullptr;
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
  Type(frame.AddressEdits[4], "London");
  frame.memNotes->setPlainText("First line\nSecond, with a comma");
  frame.cbSellEarly->setChecked(true);
  Type(frame.edSaleDate, "1/6/2030");
  frame.AddPreviousValuation();
  TClientDataSet& previous = frame.cdPreviousValuations();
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
  TEstateDetailsFrame again;
  again.SetDisplayObject(&back);
  EXPECT_EQ(again.memNotes->toPlainText(), "First line\nSecond, with a comma");
  again.SetDisplayObject(nullptr);
}

TEST_F(HoldingFramesTest, PortfolioEditsAreSavedAndAnsweringNoKeepsTheUnit) {
  Portfolio().DimensionsAreMetric = false;
  TPortfolioDetailsFrame frame;
  frame.SetDisplayObject(&Portfolio());
  frame.ePortfolioName->setFocus();
  frame.ePortfolioName->selectAll();
  QTest::keyClicks(frame.ePortfolioName, "North");
  EXPECT_EQ(Portfolio().PortfolioName, "North") << "written keystroke by keystroke";
  Type(frame.edClientName, "Pension Fund");
  frame.edCurrency->setCurrentText("XYZ");
  const double area = Portfolio().GetTotalArea();
  Ui().QueueAnswer(TModalResult::mrNo);
  frame.rbMetric->click();
  EXPECT_TRUE(frame.rbImperial->isChecked());
  frame.UpdateObject();
  EXPECT_FALSE(Portfolio().DimensionsAreMetric);
  EXPECT_DOUBLE_EQ(Portfolio().GetTotalArea(), area);
  frame.SetDisplayObject(nullptr);

  SaveAndReload();
  EXPECT_EQ(Portfolio().PortfolioName, "North");
  EXPECT_EQ(dm->PortfolioManager()->ClientName, "Pension Fund");
  EXPECT_EQ(Portfolio().Currency, "XYZ") << "a code not in the list is kept as typed";
}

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
  if (*c.Contains == 0)
    EXPECT_TRUE(address.isEmpty()) << address.toStdString();
  else
    EXPECT_TRUE((address + "&").contains(c.Contains))
        << address.toStdString();  // the end counts as a separator
}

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
