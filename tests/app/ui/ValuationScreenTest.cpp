// The valuation screen driven through its widgets: a file of the regression
// suite's standard portfolio is opened, its properties are valued by DCF,
// traditionally and by IRR, and the figures the regression cases pin are read
// from the pages' result boxes. A group's discount rate edited in the panel is
// saved with the file and comes back with its value. With KESTRO_SCREENSHOT
// set, the valued window is also saved as a picture at 1600 x 1000.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/dmKestro.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/analysis/frDashboard.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/holdings/frEstateDetails.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/valuation/YieldHints.h"
#include "app/ui/valuation/frValDCFNew.h"
#include "app/ui/valuation/frValIRRNew.h"
#include "app/ui/valuation/frValTraditional.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "common/ui/TORUrzEdit.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"
#include "tests/app/KestroTestHome.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

TDateTime StartDay() { return FlexibleStrToDate("1/9/2006"); }

// The standard estate of the regression suite: one tenancy from 1 September
// 2006 for 25 years, reviews every 5 years, rent 10,000, paid quarterly in advance.
TORUEstate* AddStandardEstate(TORUPortfolio& APortfolio, const char* AName, int AERV) {
  TORUEstate* estate = APortfolio.AddEstate();
  estate->EstateName = AName;
  estate->PurchaseDate = StartDay();
  TORUTenancy* tenancy = estate->AddBlankTenancy();
  tenancy->UnitAddressName = std::string(AName) + " Unit";
  tenancy->SetLeaseStart(StartDay());
  tenancy->SetLeaseLengthInYears(25);
  tenancy->SetReviewPatternInYears(5);
  tenancy->SetCurrentRentPA(Currency::FromInt(10000));
  tenancy->ERV()->SetAmount(Currency::FromInt(AERV));
  tenancy->PaymentsMade = pmQuarterly;
  tenancy->RentInAdvanceOrArrears = pdInAdvance;
  return estate;
}

class ValuationScreenTest : public kestro_test::KestroTestHome {
 protected:
  // The standard portfolio's settings: every rate 10%, single rate, annual
  // periods in arrears, ten years from 1 September 2006, purchase costs 5%.
  // With ABadUnit, "Rack Rented" also holds a unit whose lease ends before it starts.
  std::string WriteStandardPortfolio(bool ABadUnit = false) {
    dm->CreateNewFile(false);
    TORUPortfolioManager* manager = dm->PortfolioManager();
    TORUPortfolio* portfolio = manager->GetPortfolio(0);
    portfolio->PortfolioName = "Standard";
    portfolio->SetChildrenUseIndividualValuationSettings(false);
    AddStandardEstate(*portfolio, "Under Rented", 12000);
    TORUEstate* rackRented = AddStandardEstate(*portfolio, "Rack Rented", 10000);
    if (ABadUnit) {
      TORUTenancy* bad = rackRented->AddBlankTenancy();
      bad->UnitAddressName = "Shop 2";
      bad->SetLeaseStart(StartDay());
      bad->SetLeaseLengthInYears(10);
      bad->SetCurrentRentPA(Currency::FromInt(60000));
      bad->ERV()->SetAmount(Currency::FromInt(60000));
      bad->SetLeaseEnd(FlexibleStrToDate("1/9/2005"));
    }
    TORUValuationSettingsManager* settings = manager->ValuationSettingsManager();
    TORUTenancyValuationSettings* group = settings->TenancyValuationSettingsList()->GetTenValSet(0);
    group->SetTraditionalValuationMethod(tvmdHARDCORE);
    group->SetUseDualRates(false);
    group->SetRentFreePeriodOnReLet(0);
    for (auto set :
         {&TORUTenancyValuationSettings::SetHardcoreRate, &TORUTenancyValuationSettings::SetTopsliceRate,
          &TORUTenancyValuationSettings::SetDiscountRate, &TORUTenancyValuationSettings::SetFrothRate,
          &TORUTenancyValuationSettings::SetExitCapRate})
      (group->*set)(0.1);
    group->SetRenewLease(true);
    group->SetNewLeaseLengthSameAsOld(true);
    group->SetLettingVoidInMonths(6);
    group->Growth()->SetInitialRate(0);
    TORUGlobalValuationSettings* global = settings->GlobalValuationSettings();
    global->SetValuationInAdvanceOrArrears(valInArrears);
    global->SetCashflowPeriods(vpTWELVEMONTHLY);
    global->SetValuationDate(StartDay());
    global->SetIncludeLoansInDCF(false);
    global->SetBalancingPayments(false);
    global->SetAllocateGroundRentToUnits(false);
    global->SetEndDate(FlexibleStrToDate("1/9/2016"));
    global->SetIRRExitYieldBasisDifferentFromValuation(false);
    global->SetIRRPurchaseCalcMethod(IRRPurchDCF);
    TORUHOValuationSettings* costs = settings->HoldingObjectValuationSettingsList()->GetHOValSet(0);
    costs->SetPurchaseCosts(0.05);
    costs->SetSaleCosts(0);
    costs->SetIRRVoidExtension(0);
    std::string name = root.Str() + "/standard.okf";
    EXPECT_TRUE(dm->SaveAsORUKestroFile(name, false));
    dm->CreateNewFile(true);
    return name;
  }

  void Open(const std::string& AFile) {
    form = std::make_unique<TORUKestroMainForm>(QStringList{QString::fromStdString(AFile)});
    form->resize(1600, 1000);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->SplashTimerTimer();  // opens the file, and maximises the window
    form->showNormal();
    form->resize(1600, 1000);
    QApplication::processEvents();
    ASSERT_TRUE(Ui().Errors().empty());
    screen = form->ValuationMainFrame();
    ASSERT_NE(screen, nullptr);
    panel = screen->ValuationPanel1();
  }

  void SelectInTree(const QString& AName) {
    TUnitManagerFrame* tree = form->UnitManagerFrame();
    TPortfolioTreeModel* model = tree->Model();
    const QModelIndex index = Find(model, AName);
    ASSERT_TRUE(index.isValid()) << AName.toStdString();
    tree->tvPortfolio->setCurrentIndex(index);
    QApplication::processEvents();
  }

  QModelIndex Find(TPortfolioTreeModel* AModel, const QString& APrefix, const QModelIndex& AParent = {}) {
    for (int row = 0; row < AModel->rowCount(AParent); ++row) {
      const QModelIndex index = AModel->index(row, 0, AParent);
      if (index.data(Qt::EditRole).toString().startsWith(APrefix)) return index;
      const QModelIndex inner = Find(AModel, APrefix, index);
      if (inner.isValid()) return inner;
    }
    return {};
  }

  void ClickTab(int AIndex) {
    QTabBar* bar = panel->pcValuation->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(AIndex).center());
    QApplication::processEvents();
  }

  // Types into a box and leaves it, as a user does.
  static void Type(QLineEdit* AEdit, const QString& AText) {
    AEdit->setFocus();
    AEdit->selectAll();
    QTest::keyClicks(AEdit, AText);
    QTest::keyClick(AEdit, Qt::Key_Tab);
    QApplication::processEvents();
  }

  static void Click(QAbstractButton* AButton) {
    QTest::mouseClick(AButton, Qt::LeftButton, {}, QPoint(8, AButton->height() / 2));
    QApplication::processEvents();
  }

  // "Under Rented" of the standard portfolio valued by DCF: 107,065.
  void ValueUnderRentedByDCF() {
    Open(WriteStandardPortfolio());
    SelectInTree("Under Rented");
    ClickTab(TValuationPanelWithAdjustments::pgDCF);
    TValDCFFrame* dcf = panel->DCFFrame();
    Click(dcf->btnDoCalc);
    ASSERT_EQ(dcf->edDCFValue->text(),
              "\xC2\xA3"
              "107,065");
  }

  // A percentage box's figure to the decimals the regression case pins it to.
  static std::string Percent2(const TORUrzEdit* AEdit) {
    return FloatToStrF(AEdit->Value(), TFloatFormat::ffFixed, 15, 2);
  }

  std::unique_ptr<TORUKestroMainForm> form;
  TValuationMainFrame* screen = nullptr;
  TValuationPanelWithAdjustments* panel = nullptr;
};

TEST_F(ValuationScreenTest, ShowsTheFiguresTheRegressionCasesPin) {
  Open(WriteStandardPortfolio());
  SelectInTree("Under Rented");
  ClickTab(TValuationPanelWithAdjustments::pgDCF);
  TValDCFFrame* dcf = panel->DCFFrame();
  EXPECT_EQ(dcf->lbValue->text().toStdString(), "Property Value");
  Click(dcf->btnDoCalc);
  // BasicChangeNextReview: value with purchase costs, reversionary and initial yield.
  EXPECT_EQ(dcf->edDCFValue->text(),
            "\xC2\xA3"
            "107,065");
  EXPECT_EQ(Percent2(dcf->edDCFRevYield), "10.67");
  EXPECT_EQ(Percent2(dcf->edDCFInitYield), "8.90");
  EXPECT_TRUE(dcf->edDCFInitYield->toolTip().contains("On Contracted Rent of"))
      << dcf->edDCFInitYield->toolTip().toStdString();

  // Without purchase costs: 112,418 by DCF and traditionally.
  Type(panel->edPurchaseCosts, "0");
  Click(dcf->btnDoCalc);
  EXPECT_EQ(dcf->edDCFValue->text(),
            "\xC2\xA3"
            "112,418");
  ClickTab(TValuationPanelWithAdjustments::pgTraditional);
  TTraditionalValuationFrame* trad = panel->TraditionalFrame();
  Click(trad->btnDoCalc);
  EXPECT_EQ(trad->edDCFValue->text(),
            "\xC2\xA3"
            "112,418");

  // At rack rent: 100,000 both ways.
  SelectInTree("Rack Rented");
  Click(trad->btnDoCalc);
  EXPECT_EQ(trad->edDCFValue->text(),
            "\xC2\xA3"
            "100,000");
  ClickTab(TValuationPanelWithAdjustments::pgDCF);
  Click(dcf->btnDoCalc);
  EXPECT_EQ(dcf->edDCFValue->text(),
            "\xC2\xA3"
            "100,000");

  // BasicIRR: bought and sold at 100,000 with purchase costs of 5%: 10.20%.
  Type(panel->edPurchaseCosts, "5");
  ClickTab(TValuationPanelWithAdjustments::pgIRR);
  TValIRRFrame* irr = panel->IRRFrame();
  Click(irr->rbIRR);
  Click(irr->sbtnBuyFor);
  Click(irr->sbtnSellAt);
  Type(irr->edPurchasePrice, "100000");
  Type(irr->edSalePrice, "100000");
  Click(irr->btnDoCalcIRR);
  EXPECT_EQ(Percent2(irr->edIRR), "10.20") << irr->edIRR->text().toStdString();
  EXPECT_EQ(irr->edPurchasePrice->text(),
            "\xC2\xA3"
            "100,000");
  EXPECT_TRUE(Ui().Errors().empty());
}

// A long run's progress window takes the activation away from the main
// window, and it comes back later: a box typed into meanwhile never sees a
// focus change. What it shows still counts in the run the next click starts.
TEST_F(ValuationScreenTest, ATypedFigureCountsInTheNextRunWhileTheWindowIsNotActive) {
  ASSERT_NO_FATAL_FAILURE(ValueUnderRentedByDCF());
  TValDCFFrame* dcf = panel->DCFFrame();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(form->isActiveWindow());
  struct TCase {
    TORUrzEdit* Edit;
    const char* Typed;
    const char* Value;  // empty: the run fails and shows no figure
  };
  for (const TCase& c : {TCase{panel->edPurchaseCosts, "0",
                               "\xC2\xA3"
                               "112,418"},
                         TCase{panel->edHardcoreRate, "0", ""}}) {
    Type(c.Edit, c.Typed);
    Click(dcf->btnDoCalc);
    EXPECT_EQ(dcf->edDCFValue->text().toStdString(), c.Value) << c.Edit->objectName().toStdString();
  }
}

TEST_F(ValuationScreenTest, AnEditedDiscountRateIsSavedWithItsValue) {
  const std::string file = WriteStandardPortfolio();
  Open(file);
  SelectInTree("Under Rented");
  ClickTab(TValuationPanelWithAdjustments::pgDCF);
  TValDCFFrame* dcf = panel->DCFFrame();
  Type(panel->edHardcoreRate, "12");
  EXPECT_EQ(panel->sgTenValGroups->item(0, 2)->text().toStdString(), "12.0000%")
      << "the group's row follows the edit";
  Click(dcf->btnDoCalc);
  const QString value = dcf->edDCFValue->text();
  EXPECT_NE(value,
            "\xC2\xA3"
            "107,065");
  std::string name = file;
  ASSERT_TRUE(dm->SaveAsORUKestroFile(name, true));

  dm->CreateNewFile(false);
  dm->LoadORUKestroFile(file);
  QApplication::processEvents();
  ClickTab(TValuationPanelWithAdjustments::pgTraditional);
  ClickTab(TValuationPanelWithAdjustments::pgDCF);
  EXPECT_EQ(panel->edHardcoreRate->text().toStdString(), "12.0000%");
  SelectInTree("Under Rented");
  EXPECT_EQ(dcf->edDCFValue->text(), value) << "the figure saved with the file";
  Click(dcf->btnDoCalc);
  EXPECT_EQ(dcf->edDCFValue->text(), value) << "valued again from the saved rate";
}

TEST_F(ValuationScreenTest, ARunWithoutFiguresShowsWhyAndClearsTheOldOnes) {
  ASSERT_NO_FATAL_FAILURE(ValueUnderRentedByDCF());
  TValDCFFrame* dcf = panel->DCFFrame();
  Type(panel->edHardcoreRate, "0");  // a zero discount rate fails the settings check
  Click(dcf->btnDoCalc);
  EXPECT_TRUE(dcf->edDCFValue->text().isEmpty()) << dcf->edDCFValue->text().toStdString();
  EXPECT_TRUE(dcf->edDCFEqYield->text().isEmpty());
  EXPECT_FALSE(dcf->lbRunError->text().isEmpty());
  EXPECT_EQ(Ui().Errors().size(), 1u);
}

TEST_F(ValuationScreenTest, AUnitEndingBeforeItStartsIsLeftOutOfEveryFigureAndNamed) {
  Open(WriteStandardPortfolio(true));
  SelectInTree("Rack Rented");
  ClickTab(TValuationPanelWithAdjustments::pgTraditional);
  TTraditionalValuationFrame* trad = panel->TraditionalFrame();
  ClickTab(TValuationPanelWithAdjustments::pgDCF);
  TValDCFFrame* dcf = panel->DCFFrame();
  // The figures of "Rack Rented" without the unit, both ways: 100,000 less 5%
  // purchase costs, yields of 10%.
  for (TTradDCFValuationFrame* page :
       {static_cast<TTradDCFValuationFrame*>(trad), static_cast<TTradDCFValuationFrame*>(dcf)}) {
    ClickTab(page == trad ? TValuationPanelWithAdjustments::pgTraditional
                          : TValuationPanelWithAdjustments::pgDCF);
    Ui().ClearRecords();
    Click(page->btnDoCalc);
    EXPECT_EQ(page->edDCFValue->text(),
              "\xC2\xA3"
              "95,238");
    EXPECT_EQ(Percent2(page->edDCFInitYield), "10.00");
    EXPECT_EQ(Percent2(page->edDCFRevYield), "10.00");
    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_NE(Ui().Messages()[0].find("excluded from the valuation"), std::string::npos);
    EXPECT_NE(Ui().Messages()[0].find("Rack Rented: Shop 2 - Lease Start not before Lease End"),
              std::string::npos)
        << Ui().Messages()[0];
  }
}

TEST_F(ValuationScreenTest, GroupsAreAddedRenamedMadeDefaultAndKeptFromDeletion) {
  Open(WriteStandardPortfolio());
  ASSERT_EQ(panel->sgTenValGroups->rowCount(), 1);
  const size_t before = Ui().Dialogs().size();
  Click(panel->btnDeleteGroup);
  ASSERT_EQ(Ui().Dialogs().size(), before + 1);
  EXPECT_EQ(Ui().Dialogs().back().text, "Cannot delete the default setting");
  EXPECT_EQ(panel->btnDefaultGroup->text().toStdString(), "Default Group");

  Click(panel->btnNewGroup);
  ASSERT_EQ(panel->sgTenValGroups->rowCount(), 2);
  Type(panel->cbValGroupName->lineEdit(), "Offices");
  EXPECT_EQ(panel->sgTenValGroups->item(1, 0)->text().toStdString(), "Offices");
  EXPECT_EQ(panel->SelectedGroup()->Description(), "Offices");
  Click(panel->btnDefaultGroup);
  EXPECT_TRUE(panel->SelectedGroup()->DefaultSetting());
  EXPECT_EQ(panel->btnDefaultGroup->text().toStdString(), "Default Group");
  panel->SelectGroupRow(1);
  Click(panel->btnDeleteGroup);
  EXPECT_EQ(panel->sgTenValGroups->rowCount(), 1);
  EXPECT_EQ(panel->sgTenValGroups->item(0, 0)->text().toStdString(), "Offices");
}

TEST_F(ValuationScreenTest, TheTestHooksValueTheSelectedProperty) {
  Open(WriteStandardPortfolio());
  SelectInTree("Under Rented");
  EXPECT_EQ(screen->GetTestDCFValue(), 112418);
  EXPECT_EQ(screen->GetTestTradValue(), 112418);
  // Bought for 100,000 and sold at an equivalent yield of 10%: the IRR the page shows.
  SelectInTree("Rack Rented");
  const double irr = screen->GetTestIRRValue(0.1, 100000);
  EXPECT_GT(irr, 0);
  EXPECT_DOUBLE_EQ(irr, panel->IRRFrame()->edIRR->UserPercentageDisplay());
  EXPECT_EQ(panel->IRRFrame()->edPurchasePrice->text().toStdString(),
            "\xC2\xA3"
            "100,000");
}

TEST_F(ValuationScreenTest, TheDashboardShowsTheValuedProperty) {
  Open(WriteStandardPortfolio());
  SelectInTree("Under Rented");
  ASSERT_TRUE(panel->btnShowDashboard->isVisible());
  Click(panel->btnShowDashboard);
  ASSERT_TRUE(panel->pnDashboard->isVisible());
  EXPECT_EQ(panel->btnShowDashboard->text().toStdString(), "Hide Dashboard");
  TDashboardFrame* dashboard = panel->DashboardFrame();
  EXPECT_EQ(dashboard->HoldingObject, dm->CurrentHoldingObject());
  ASSERT_NE(dashboard->ChartTenantRent->chart(), nullptr);
  EXPECT_FALSE(dashboard->ChartTenantRent->chart()->series().isEmpty()) << "rent by tenant is drawn";
  Click(panel->btnShowDashboard);
  EXPECT_FALSE(panel->pnDashboard->isVisible());
}

// What the screen shows of a widget (the window's backing store where the
// widget lies, its edge left out) against what the widget paints now.
void ExpectShownAsPainted(QWidget* AWidget, const std::string& AWhat) {
  QTest::qWait(20);  // the paints the run posted
  QWidget* window = AWidget->window();
  const QRect inner = AWidget->visibleRegion().boundingRect().adjusted(3, 3, -3, -3);  // as far as it shows
  const QPoint at = AWidget->mapTo(window, inner.topLeft());
  const QImage shown = window->screen()
                           ->grabWindow(window->winId(), at.x(), at.y(), inner.width(), inner.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  const QImage painted = AWidget->grab(inner).toImage().convertToFormat(QImage::Format_RGB32);
  if (const char* folder = std::getenv("KESTRO_SCREENSHOT_FOLDER"); folder && shown != painted) {
    shown.save(QString::fromUtf8(folder) + "/shown-" + AWidget->objectName() + ".png");
    painted.save(QString::fromUtf8(folder) + "/painted-" + AWidget->objectName() + ".png");
  }
  EXPECT_EQ(shown, painted) << AWhat << ": the screen shows another figure than the box holds ("
                            << ToStd(qobject_cast<QLineEdit*>(AWidget)
                                         ? qobject_cast<QLineEdit*>(AWidget)->text()
                                         : QString())
                            << ")";
}

// The text a box of the same kind shows for a figure.
QString Formatted(const TORUrzEdit* ALike, double AValue, bool APercentage) {
  TORUrzEdit fresh;
  fresh.SetDataType(ALike->DataType());
  fresh.SetDecimalPlaces(ALike->DecimalPlaces());
  if (APercentage)
    fresh.SetUserPercentageDisplay(AValue);
  else
    fresh.SetValue(AValue);
  return fresh.text();
}

// Three runs in a row on each page: after each, the boxes hold the model's
// figures and the screen shows them.
TEST_F(ValuationScreenTest, EachRunsFiguresAreOnTheScreenWhenTheRunEnds) {
  Open(WriteStandardPortfolio());
  SelectInTree("Under Rented");
  TORUHoldingObject* holding = dm->CurrentHoldingObject();
  ASSERT_NE(holding, nullptr);

  ClickTab(TValuationPanelWithAdjustments::pgDCF);
  TValDCFFrame* dcf = panel->DCFFrame();
  for (const char* costs : {"5", "0", "2.5"}) {
    Type(panel->edPurchaseCosts, costs);
    Click(dcf->btnDoCalc);
    const std::string run = std::string("DCF with purchase costs of ") + costs + "%";
    EXPECT_EQ(dcf->edDCFValue->text(), Formatted(dcf->edDCFValue, holding->LastDCFValue, false)) << run;
    for (QWidget* box : {static_cast<QWidget*>(dcf->edDCFValue), static_cast<QWidget*>(dcf->edDCFEqYield),
                         static_cast<QWidget*>(dcf->edDCFInitYield)})
      ExpectShownAsPainted(box, run);
  }

  ClickTab(TValuationPanelWithAdjustments::pgTraditional);
  TTraditionalValuationFrame* trad = panel->TraditionalFrame();
  for (const char* costs : {"5", "0", "2.5"}) {
    Type(panel->edPurchaseCosts, costs);
    Click(trad->btnDoCalc);
    const std::string run = std::string("traditional with purchase costs of ") + costs + "%";
    EXPECT_EQ(trad->edDCFValue->text(), Formatted(trad->edDCFValue, holding->LastTradValue, false)) << run;
    ExpectShownAsPainted(trad->edDCFValue, run);
  }

  ClickTab(TValuationPanelWithAdjustments::pgIRR);
  TValIRRFrame* irr = panel->IRRFrame();
  Click(irr->rbIRR);
  Click(irr->sbtnBuyFor);
  Click(irr->sbtnSellAt);
  Type(irr->edSalePrice, "100000");
  for (const char* price : {"100000", "105000", "90000"}) {
    Type(irr->edPurchasePrice, price);
    Click(irr->btnDoCalcIRR);
    const std::string run = std::string("IRR bought for ") + price;
    EXPECT_EQ(irr->edIRR->text(), Formatted(irr->edIRR, holding->IRRValue, true)) << run;
    ExpectShownAsPainted(irr->edIRR, run);
  }
  if (const char* folder = std::getenv("KESTRO_SCREENSHOT_FOLDER")) {
    for (int page : {TValuationPanelWithAdjustments::pgDCF, TValuationPanelWithAdjustments::pgTraditional,
                     TValuationPanelWithAdjustments::pgIRR}) {
      ClickTab(page);
      form->grab().save(QString::fromUtf8(folder) + QString("/valuation-page-%1.png").arg(page));
    }
  }
}

// Writing the whole file is no part of the wait for a figure: the dated
// backup of a run follows once the event loop has painted the run's figures.
TEST_F(ValuationScreenTest, TheBackupIsWrittenOnceTheFigureIsShown) {
  Open(WriteStandardPortfolio());
  SelectInTree("Under Rented");
  const auto backups = [this] {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dm->BackupDirectory()))
      count += entry.is_regular_file() ? 1 : 0;
    return count;
  };
  for (int page : {TValuationPanelWithAdjustments::pgDCF, TValuationPanelWithAdjustments::pgTraditional}) {
    ClickTab(page);
    TTradDCFValuationFrame* frame = page == TValuationPanelWithAdjustments::pgDCF
                                        ? static_cast<TTradDCFValuationFrame*>(panel->DCFFrame())
                                        : static_cast<TTradDCFValuationFrame*>(panel->TraditionalFrame());
    const size_t before = backups();
    frame->edDCFValue->clear();
    frame->btnDoCalc->click();  // back with the figure set, before the event loop runs again
    EXPECT_FALSE(frame->edDCFValue->text().isEmpty()) << page;
    EXPECT_EQ(backups(), before) << page;
    QApplication::processEvents();
    EXPECT_EQ(backups(), before + 1) << page;
    QTest::qWait(1100);  // the next backup's name is of another second
  }
}

// The estate's details frame after a run shows the rents a fresh preparation
// gives; a run of the estate itself has just prepared it, so the frame does
// not prepare it again. A change is shown after the next run.
TEST_F(ValuationScreenTest, TheEstateFrameShowsTheRentsOfTheEstateAsTheRunPreparedIt) {
  const std::string file = root.Str() + "/generated.okf";
  {
    kestro_test::TGeneratedWorld world;
    auto manager = kestro_test::GeneratePortfolio(80);
    for (int i = 0; i < 2; ++i) {
      TORUEstate* estate = manager->GetEstate(i);
      kestro_test::AddGeneratedGroundRent(*estate);
      // A revenue adjustment of a let unit, counted in the initial rents.
      TORUAdvancedCost* cost = estate->GetTenancy(1)->AddLetUnitCost();
      cost->SetIsCapitalExpenditure(false);
      cost->InputAmount = 1200;
      cost->CostFormulaType = cftAmount;
    }
    TORUObjectSaver::SaveObject(manager.get(), file);
  }
  Open(file);
  TUnitManagerFrame* tree = form->UnitManagerFrame();
  const auto shown = [tree] {
    auto* frame = dynamic_cast<TEstateDetailsFrame*>(tree->CurrentDetailsFrame());
    QStringList texts;
    for (QLabel* label : frame->RentLabels) texts << label->text();
    for (QLineEdit* box : frame->SummaryBoxes) texts << box->text();
    return texts;
  };
  for (int i = 0; i < 2; ++i) {
    TORUEstate* estate = dm->PortfolioManager()->GetEstate(i);
    tree->SelectNodeByObject(estate);
    QApplication::processEvents();
    auto* frame = dynamic_cast<TEstateDetailsFrame*>(tree->CurrentDetailsFrame());
    ASSERT_NE(frame, nullptr);
    for (int page : {TValuationPanelWithAdjustments::pgDCF, TValuationPanelWithAdjustments::pgTraditional}) {
      ClickTab(page);
      TTradDCFValuationFrame* valuation =
          page == TValuationPanelWithAdjustments::pgDCF
              ? static_cast<TTradDCFValuationFrame*>(panel->DCFFrame())
              : static_cast<TTradDCFValuationFrame*>(panel->TraditionalFrame());
      const std::string run = estate->EstateName + ", page " + std::to_string(page);
      for (bool changed : {false, true}) {
        if (changed) {
          TORUTenancy* unit = estate->GetTenancy(0);
          unit->SetCurrentRentPA(unit->CurrentRentPA() + Currency::FromInt(1000));
        }
        const QStringList before = shown();
        const int preparations = frame->Preparations();
        Click(valuation->btnDoCalc);
        ASSERT_TRUE(Ui().Errors().empty())
            << run << (changed ? ", changed: " : ": ") << (Ui().Errors().empty() ? "" : Ui().Errors()[0]);
        EXPECT_EQ(frame->Preparations(), preparations) << run << ": the run's preparation is used";
        const QStringList afterRun = shown();
        if (changed) {
          EXPECT_NE(afterRun, before) << run << ": the changed rent is shown";
        }
        dm->NotifyEstateDetailsChanged.SendAfterChangeMessage();  // prepares the estate afresh
        EXPECT_EQ(frame->Preparations(), preparations + 1) << run;
        EXPECT_EQ(afterRun, shown()) << run << (changed ? ", changed" : "");
      }
    }
  }
  if (const char* folder = std::getenv("KESTRO_SCREENSHOT_FOLDER")) {
    QTest::qWait(500);  // the rent chart redraws after a pause
    form->grab().save(QString::fromUtf8(folder) + "/estate-frame-after-run.png");
  }
}

TEST(YieldHints, RenderTheIndentsAsColumns) {
  const QString html = HintToRichText(
      "On Contracted Rent of <ind x=\"140\">\xC2\xA3"
      "12,500 <ind x=\"230\"><b>6.25%</b><br>On Initial Rent of "
      "<ind x=\"140\">\xC2\xA3"
      "12,500 <ind x=\"230\"><b>6.25%</b>");
  EXPECT_EQ(html.count("<tr>"), 2);
  EXPECT_EQ(html.count("<td"), 6);
  EXPECT_TRUE(html.contains("<b>6.25%</b></td>"));
  EXPECT_FALSE(html.contains("<ind"));
  EXPECT_TRUE(HintToRichText("").isEmpty());
}

// The window with a valued property and its dashboard; KESTRO_SCREENSHOT names the picture to keep.
TEST_F(ValuationScreenTest, Screenshot) {
  Open(WriteStandardPortfolio());
  SelectInTree("Under Rented");
  ClickTab(TValuationPanelWithAdjustments::pgDCF);
  Click(panel->DCFFrame()->btnDoCalc);
  ASSERT_EQ(panel->DCFFrame()->edDCFValue->text(),
            "\xC2\xA3"
            "107,065");
  Click(panel->btnShowDashboard);
  const QPixmap shot = form->grab();
  EXPECT_EQ(shot.size(), QSize(1600, 1000));
  if (const char* path = std::getenv("KESTRO_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

}  // namespace
