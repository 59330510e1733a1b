/*
 * Drives the tree toolbar's Excel button in a shown main window and checks the tenancy schedule it
 * exports. A generated estate goes into dm before the form is made, the open-document hook records
 * the path of the workbook, and that file is read back through TExcelWorkbook. Its cells are then
 * compared with the names and rents the estate itself gives. The clock, the random seed and the
 * format settings are held by guards, so the generated figures do not vary between runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/dmKestro.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/frUnitManager.h"
#include "data/exchange/ExcelWorkbook.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "tests/app/KestroTestHome.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

namespace fs = std::filesystem;

class ExcelCommands : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    // The hook is installed after the base set-up and undone before the base tear-down. The lambda
    // holds this, so it must not outlive the fixture.
    previous = SetOpenDocumentHook([this](const std::string& AFile) { opened.push_back(AFile); });
  }
  void TearDown() override {
    SetOpenDocumentHook(previous);
    KestroTestHome::TearDown();
  }

  // Clicks the tree toolbar's Excel button and, in the menu it drops down,
  // the entry of ACaption; answers the entries the menu offered.
  static QStringList PickFromExcelMenu(TUnitManagerFrame& ATree, const QString& ACaption) {
    QStringList offered;
    // Queued before the click, because a menu that runs its own event loop keeps mouseClick from
    // returning. The lambda then runs inside that loop, or else in processEvents below.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // With no menu up, the answer stays empty and the caller's comparison of the entries fails.
      if (!menu) return;
      QAction* pick = nullptr;
      for (QAction* action : menu->actions()) {
        offered << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->text() == ACaption) pick = action;
      }
      if (pick)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
      else
        menu->close();
    });
    QTest::mouseClick(ATree.btnExcel, Qt::LeftButton);
    QApplication::processEvents();
    return offered;
  }

  FormatSettingsGuard formats;
  ClockGuard clock{kestro_test::GeneratedValuationDate()};
  RandomSeedGuard seed{1};
  TOpenDocumentHook previous;
  std::vector<std::string> opened;
};

TEST_F(ExcelCommands, TheTreeToolbarExportsTheTenancyScheduleAndSaysWhere) {
  auto manager = kestro_test::GenerateEstate(6);
  kestro_test::FirstEstate(*manager)->SetValuationType(vtDCF);
  dm->SetPortfolioManager(std::move(manager));
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->btnExcel, nullptr);
  EXPECT_TRUE(tree->btnExcel->isVisible());
  EXPECT_EQ(tree->btnExcel->toolTip(), "Export to or import data from Microsoft Excel");
  TORUEstate* estate = kestro_test::FirstEstate(*dm->PortfolioManager());
  tree->SelectNodeByObject(estate);
  QApplication::processEvents();

  const QStringList offered = PickFromExcelMenu(*tree, "Export Tenancy Schedule to Excel...");
  EXPECT_EQ(offered, QStringList({"Export Tenancy Schedule to Excel...", "Export Cashflow to Excel...",
                                  "Export Valuation Report to Excel...", "-", "Manage Excel Templates...",
                                  "-", "Import from Excel..."}));
  ASSERT_EQ(opened.size(), 1u) << "the workbook is opened once";
  const std::string file = opened[0];
  EXPECT_TRUE(fs::exists(file)) << file;
  ASSERT_FALSE(Ui().Flashes().empty());
  EXPECT_EQ(Ui().Flashes().back(), "The workbook was saved as " + file);

  // the schedule's figures: each unit with its rent, and the total
  TExcelWorkbook workbook(file);
  ASSERT_FALSE(workbook.SheetNames().empty());
  const TExcelTable table = workbook.ReadTable(workbook.SheetNames()[0] + "$");
  std::vector<std::string> texts;
  std::vector<double> numbers;
  for (const auto& row : table.Rows)
    for (const TExcelCell& cell : row) {
      // Texts and numbers are pooled without their positions, so the checks below hold wherever
      // the template puts a figure.
      if (cell.Kind == TExcelCell::ckText) texts.push_back(cell.Text);
      if (cell.Kind == TExcelCell::ckNumber) numbers.push_back(cell.Number);
    }
  auto hasNumber = [&numbers](double AValue) {
    // Half a penny of tolerance: 1000.004 matches a rent of 1000.00, 1000.01 does not.
    for (double n : numbers)
      if (std::abs(n - AValue) < 0.005) return true;
    return false;
  };
  const double total = estate->GetTotalCurrentContractedRent(true).ToDouble();
  for (int i = 0; i < estate->GetNumberOfTenancies(); ++i) {
    TORUTenancy* unit = estate->GetTenancy(i);
    EXPECT_NE(std::find(texts.begin(), texts.end(), unit->UnitAddressName), texts.end())
        << unit->UnitAddressName;
    const double rent = unit->CurrentRentPA().ToDouble();
    // A unit without rent is checked by name alone.
    if (rent > 0) {
      EXPECT_TRUE(hasNumber(rent)) << unit->ShortName() << " " << rent;
    }
  }
  // A total of zero could be matched by some unrelated zero cell, so it is ruled out first.
  EXPECT_GT(total, 0);
  EXPECT_TRUE(hasNumber(total)) << "the total rent " << total;
}

}  // namespace
