// The "Excel Import" wizard, driven page by page through its widgets.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "common/ui/ORUQtText.h"
#include "data/ui/fmExcelImportWizard.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace {

const QString kWorkbook = QString(KESTRO_FIXTURES) + "/data/excel/schedule_openpyxl.xlsx";

QPushButton* Button(QWidget* APage, const QString& AText) {
  for (QPushButton* b : APage->findChildren<QPushButton*>())
    if (b->text() == AText) return b;
  return nullptr;
}

void Shoot(QWidget& AWidget, const QString& AName) {
  if (const char* folder = std::getenv("KESTRO_SCREENSHOT_DIR"))
    AWidget.grab().save(QString(folder) + "/" + AName + ".png");
}

TEST(ExcelImportWizard, FromWorkbookToOneFilePerProperty) {
  ClockGuard clock(EncodeDate(2025, 3, 25) + 0.5);
  RandomSeedGuard seed(46);
  UserInteractionGuard ui;
  kestro_test::TempFolder folder("kestro_wizard");
  std::string opened;
  TExcelImportForm form;
  form.ShowFolderAfterImport = false;
  form.OpenFile = [&opened](const std::string& AFile) { opened = AFile; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Excel Import");
  QStackedWidget* pages = form.Pages();
  EXPECT_EQ(pages->currentIndex(), 0);
  Shoot(form, "ExcelImport1GettingStarted");

  QTest::mouseClick(Button(pages->widget(0), "Next"), Qt::LeftButton);
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(pages->widget(1)->findChildren<QLabel*>().at(2)->text(), "(No file currently selected)");
  Shoot(form, "ExcelImport2SelectFile");

  form.SelectFile(kWorkbook);
  ASSERT_EQ(pages->currentIndex(), 2);
  ASSERT_EQ(form.RangeList()->count(), 1);
  EXPECT_EQ(form.RangeList()->item(0)->text(), "1/Tenancies");
  EXPECT_FALSE(form.RangePreview()->isVisible());
  const QRect first = form.RangeList()->visualItemRect(form.RangeList()->item(0));
  QTest::mouseClick(form.RangeList()->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_TRUE(form.RangePreview()->isVisible());
  EXPECT_EQ(form.RangePreview()->model()->rowCount(), 4);
  Shoot(form, "ExcelImport3SelectRange");

  QTest::mouseClick(Button(pages->widget(2), "Next"), Qt::LeftButton);
  ASSERT_EQ(pages->currentIndex(), 3);
  QTableWidget* grid = form.MatchGrid();
  ASSERT_EQ(grid->rowCount(), 10);
  auto oruName = [grid](int ARow) {
    return qobject_cast<QComboBox*>(grid->cellWidget(ARow, 1))->currentText();
  };
  EXPECT_EQ(grid->item(0, 0)->text(), "Property Name");
  EXPECT_EQ(oruName(0), "Property Name");
  EXPECT_EQ(oruName(5), "Lease End Date");
  EXPECT_EQ(oruName(6), "Previous Valuation Date 2");
  // The user drops the notes column.
  qobject_cast<QComboBox*>(grid->cellWidget(7, 1))->setCurrentText("");
  Shoot(form, "ExcelImport4MatchColumns");

  QTest::mouseClick(Button(pages->widget(3), "Next"), Qt::LeftButton);
  ASSERT_EQ(pages->currentIndex(), 5);
  EXPECT_EQ(form.SchedulePreview()->model()->rowCount(), 4);
  EXPECT_EQ(form.PreviewFooter()->text(), "Rent: 22,250    Area: -    ERV: -    Units: x 4");
  EXPECT_TRUE(form.Schedule()->cdTenancyData.FieldByName("Notes").IsNull());
  form.SaveFolderEdit()->setText(ToQ(folder.Str()));
  Shoot(form, "ExcelImport5Review");

  QTest::mouseClick(Button(pages->widget(5), "Finish"), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(opened, (folder.Path() / "Mill Lane.okf").string());
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Station Road.okf"));
}

TEST(ExcelImportWizard, AFileThatIsNoWorkbookListsNoRange) {
  UserInteractionGuard ui;
  kestro_test::TempFolder folder("kestro_wizard");
  const std::string path = (folder.Path() / "notes.xlsx").string();
  std::ofstream(path) << "not a workbook";
  TExcelImportForm form;
  form.SelectFile(ToQ(path));
  EXPECT_EQ(form.RangeList()->count(), 0);
  ASSERT_EQ(ui.Scripted()->Errors().size(), 1u);
  EXPECT_NE(ui.Scripted()->Errors()[0].find("cannot be read"), std::string::npos)
      << ui.Scripted()->Errors()[0];
}

}  // namespace
