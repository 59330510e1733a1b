// Pictures of the main window with its menus open and of the holding frames,
// written when KESTRO_SCREENSHOT_DIR names a folder (run under Xvfb to look at them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QScreen>
#include <QTest>

#include "app/dmKestro.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/holdings/frEstateDetails.h"
#include "app/ui/holdings/frLoanDetails.h"
#include "app/ui/holdings/frLoanOptimiser.h"
#include "app/ui/holdings/frPortfolioDetails.h"
#include "app/ui/settings/fmGeneralSettings.h"
#include "app/ui/shell/ApplicationIcon.h"
#include "app/ui/shell/KestroCommands.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "common/ui/TORUdit.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Fills real forms and frames with sample holdings and writes what they draw as PNG files for a
// person to look at. No picture is compared with another; the checks are that a window appears and
// that its file gets written. Both tests skip themselves before building a window when the folder
// variable is empty, and both work on the first property of the data module's first portfolio.
// Save shows a widget and grabs that widget alone, while pop-up menus are taken from the whole
// screen.
class ScreenshotTest : public kestro_test::KestroTestHome {
 protected:
  QString Folder() const { return qEnvironmentVariable("KESTRO_SCREENSHOT_DIR"); }
  // A failed ASSERT returns from this helper only, so the calling test goes on to its next
  // picture. The widget is left showing, which lets a test open menus over the form afterwards.
  // Saving an image does not create folders, so the target folder must exist already.
  void Save(QWidget& AWidget, const QString& AName) {
    AWidget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AWidget));
    QTest::qWait(100);
    EXPECT_TRUE(AWidget.grab().save(Folder() + "/" + AName + ".png"));
  }
};

TEST_F(ScreenshotTest, MainWindowMenusAndFrames) {
  if (Folder().isEmpty()) GTEST_SKIP() << "KESTRO_SCREENSHOT_DIR not set";
  TORUKestroMainForm form({"NoSplash"});
  form.resize(1200, 800);
  Save(form, "main-window");
  for (const char* name : {"File", "Navigation", "Options", "Help"}) {
    QMenu* menu = form.Commands()->Menu(name);
    // popup() returns at once, where exec() would block here until the menu closed. The wait that
    // follows gives the menu time to be painted.
    menu->popup(form.mapToGlobal(form.menuBar()->actionGeometry(menu->menuAction()).bottomLeft()));
    QTest::qWait(200);
    // The menu is a top-level window of its own, so grabbing the form would leave it out; window 0
    // stands for the whole screen.
    EXPECT_TRUE(form.screen()->grabWindow(0).save(Folder() + "/menu-" + name + ".png"));
    menu->hide();
  }
  TORUEstate& estate = *dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0);
  auto* loan = dynamic_cast<TORULoan*>(estate.AddALoan());
  estate.GlobalValuationSettings()->SetValuationDate(EncodeDate(2025, 1, 1));
  const char* tenants[] = {"Acme Stores", "Brook Bank", "Corner Cafe"};
  // The first round reuses the tenancy the property already has and the other two add one. For i =
  // 2 the lease starts on 25 March 2022, runs 20 years and pays 50,000 a year.
  for (int i = 0; i < 3; ++i) {
    TORUTenancy* unit = i == 0 ? estate.GetTenancy(0) : estate.AddBlankTenancy();
    unit->TenantName = tenants[i];
    unit->SetLeaseStart(EncodeDate(2020 + i, 3, 25));
    unit->SetLeaseLengthInYears(10 + 5 * i);
    unit->SetCurrentRentPA(Currency::FromInt(20000 + 15000 * i));
  }
  TEstateDetailsFrame estateFrame;
  estateFrame.SetDisplayObject(&estate);
  estateFrame.resize(800, 620);
  estateFrame.FTenancyAnalysisFrameSmall->DrawChart();
  Save(estateFrame, "estate-frame");
  estateFrame.pcEstate->setCurrentIndex(1);
  Save(estateFrame, "estate-frame-address");
  estateFrame.pcEstate->setCurrentWidget(estateFrame.tsAnalysis);
  Save(estateFrame, "estate-frame-analysis");
  TPortfolioDetailsFrame portfolioFrame;
  portfolioFrame.SetDisplayObject(dm->PortfolioManager()->GetPortfolio(0));
  portfolioFrame.resize(800, 560);
  portfolioFrame.FRentFrame->DrawChart();
  Save(portfolioFrame, "portfolio-frame");
  TLoanDetailsFrame loanFrame;
  loanFrame.SetDisplayObject(loan);
  loanFrame.resize(800, 420);
  Save(loanFrame, "loan-frame");
  TGeneralSettings settings;
  Save(settings, "preferences");
  settings.pcSettings->setCurrentIndex(1);
  Save(settings, "preferences-defaults");
  form.ShowValuationLibrary();
  Save(form, "valuation-library");
  // The frames let go of their objects while the holdings still exist, before the frames
  // themselves are destroyed at the end of the test.
  estateFrame.SetDisplayObject(nullptr);
  loanFrame.SetDisplayObject(nullptr);
  portfolioFrame.SetDisplayObject(nullptr);
}

TEST_F(ScreenshotTest, LoanOptimiserGroupsMenuAndIcon) {
  if (Folder().isEmpty()) GTEST_SKIP() << "KESTRO_SCREENSHOT_DIR not set";
  EXPECT_TRUE(ApplicationIcon().pixmap(128).save(Folder() + "/app-icon.png"));
  TORUEstate& estate = *dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0);
  // Rent, purchase price, sale price and the 5% loan rate are all in place before the optimiser is
  // built on the loan.
  estate.GetTenancy(0)->SetCurrentRentPA(Currency(60000.0));
  estate.SetPurchasePrice(900000);
  estate.SalePrice = 1000000;
  auto* loan = dynamic_cast<TORULoan*>(estate.AddALoan());
  loan->SetAnnualInterestRate(0.05);
  TLoanOptimiserFrame optimiser(nullptr, loan);
  optimiser.edGearingIncrement->setText("20");
  optimiser.btnBuild->click();
  optimiser.resize(1000, 600);
  Save(optimiser, "loan-optimiser");

  TORUKestroMainForm form({"NoSplash"});
  form.resize(1400, 900);
  Save(form, "main-window-valuation");
  TValuationPanelWithAdjustments* panel = form.ValuationMainFrame()->ValuationPanel1();
  // popup() takes screen coordinates, hence the mapping from a point inside the grid. The form
  // must already be showing, which the Save above saw to.
  panel->pmnuGroups->popup(panel->sgTenValGroups->mapToGlobal(QPoint(40, 40)));
  QTest::qWait(200);
  EXPECT_TRUE(form.screen()->grabWindow(0).save(Folder() + "/groups-menu.png"));
  panel->pmnuGroups->hide();
}

}  // namespace
