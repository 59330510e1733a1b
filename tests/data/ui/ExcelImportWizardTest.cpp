// The "Excel Import" wizard, driven page by page through its widgets.

#include <QApplication>
#include <QColor>
#include <QImage>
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
#include "platform/ui/DataSetItemModel.h"
#include "tests/support/TempFolder.h"

namespace {

// The full walk below is tied to this workbook's content: one range, ten columns, four rows and
// two property names that become file names. A change to the workbook means changing the expected
// values with it.
const QString kWorkbook = QString(KESTRO_FIXTURES) + "/data/excel/schedule_openpyxl.xlsx";

// Matches the exact caption among the children of one page at every depth and returns the first
// hit. Callers pass a single page because "Next" is found on several of them. With no match the
// result is null, and the callers hand it straight to the mouse click.
QPushButton* Button(QWidget* APage, const QString& AText) {
  for (QPushButton* b : APage->findChildren<QPushButton*>())
    if (b->text() == AText) return b;
  return nullptr;
}

// Does nothing unless the environment variable is set, so a normal run writes no images. The
// folder must already exist: saving creates no directories, and its result is not checked.
void Shoot(QWidget& AWidget, const QString& AName) {
  if (const char* folder = std::getenv("KESTRO_SCREENSHOT_DIR"))
    AWidget.grab().save(QString(folder) + "/" + AName + ".png");
}

TEST(ExcelImportWizard, FromWorkbookToOneFilePerProperty) {
  // Pins the clock to noon on 25 March 2025, the half being half a day. The guards are declared
  // ahead of the form, so they are still in place when the form is destroyed.
  ClockGuard clock(EncodeDate(2025, 3, 25) + 0.5);
  RandomSeedGuard seed(46);
  UserInteractionGuard ui;
  kestro_test::TempFolder folder("kestro_wizard");
  std::string opened;
  TExcelImportForm form;
  form.ShowFolderAfterImport = false;
  // Records the path in place of opening the file. The lambda holds a reference, so the string has
  // to be declared before the form that keeps the hook.
  form.OpenFile = [&opened](const std::string& AFile) { opened = AFile; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Excel Import");
  QStackedWidget* pages = form.Pages();
  EXPECT_EQ(pages->currentIndex(), 0);
  Shoot(form, "ExcelImport1GettingStarted");

  QTest::mouseClick(Button(pages->widget(0), "Next"), Qt::LeftButton);
  EXPECT_EQ(pages->currentIndex(), 1);
  // The label is picked by its position among the page's labels, so a label added ahead of it
  // shifts the index.
  EXPECT_EQ(pages->widget(1)->findChildren<QLabel*>().at(2)->text(), "(No file currently selected)");
  Shoot(form, "ExcelImport2SelectFile");

  // Choosing a file moves the wizard on to the range page by itself, with no click on "Next".
  form.SelectFile(kWorkbook);
  ASSERT_EQ(pages->currentIndex(), 2);
  ASSERT_EQ(form.RangeList()->count(), 1);
  EXPECT_EQ(form.RangeList()->item(0)->text(), "1/Tenancies");
  EXPECT_FALSE(form.RangePreview()->isVisible());
  const QRect first = form.RangeList()->visualItemRect(form.RangeList()->item(0));
  // The click goes to the viewport because item views take their mouse events there, and
  // visualItemRect gives its rectangle in viewport coordinates.
  QTest::mouseClick(form.RangeList()->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_TRUE(form.RangePreview()->isVisible());
  EXPECT_EQ(form.RangePreview()->model()->rowCount(), 4);
  Shoot(form, "ExcelImport3SelectRange");

  QTest::mouseClick(Button(pages->widget(2), "Next"), Qt::LeftButton);
  ASSERT_EQ(pages->currentIndex(), 3);
  // The grid has one row for each worksheet column: cell 0 holds the column's own heading and cell
  // 1 a combo box with the matched field.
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
  // The matching page leads straight to index 5 here, so page numbers do not simply rise by one.
  ASSERT_EQ(pages->currentIndex(), 5);
  EXPECT_EQ(form.SchedulePreview()->model()->rowCount(), 4);
  EXPECT_EQ(form.PreviewFooter()->text(), "Rent: 22,250    Area:  -    ERV:  -    Units: x 4");
  // Setting the match of row 7 to an empty choice leaves the field in the schedule, but without a
  // value.
  EXPECT_TRUE(form.Schedule()->cdTenancyData.FieldByName("Notes").IsNull());
  // The folder has to be set before Finish, which writes its files there.
  form.SaveFolderEdit()->setText(ToQ(folder.Str()));
  Shoot(form, "ExcelImport5Review");

  QTest::mouseClick(Button(pages->widget(5), "Finish"), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // Both properties get a file, yet the path left by the hook is that of Mill Lane.
  EXPECT_EQ(opened, (folder.Path() / "Mill Lane.okf").string());
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Station Road.okf"));
}

// A worksheet whose Unit 2 has a rent in words and a lease start that is no
// day, next to a column that matches no field.
class BadCells : public ::testing::Test {
 protected:
  // Takes the wizard to the review page with the proposed matches accepted as they are. A failed
  // ASSERT leaves only this helper, which is why each test wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  void OpenPreview() {
    form_.ShowFolderAfterImport = false;
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    form_.SelectFile(QString(KESTRO_FIXTURES) + "/data/excel/bad_cells.xlsx");
    ASSERT_EQ(form_.RangeList()->count(), 1);
    const QRect first = form_.RangeList()->visualItemRect(form_.RangeList()->item(0));
    QTest::mouseClick(form_.RangeList()->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseClick(Button(form_.Pages()->widget(2), "Next"), Qt::LeftButton);
    ASSERT_EQ(form_.Pages()->currentIndex(), 3);
    QTest::mouseClick(Button(form_.Pages()->widget(3), "Next"), Qt::LeftButton);
    ASSERT_EQ(form_.Pages()->currentIndex(), 5);
    form_.SaveFolderEdit()->setText(ToQ(folder_.Str()));
  }
  // The preview's cell of a schedule field.
  QModelIndex Cell(int ARow, const char* AField) {
    // Rows count from 0, so row 1 is Unit 2. The column is looked up through the schedule's field,
    // which keeps the tests independent of the column order.
    auto* model = qobject_cast<TDataSetItemModel*>(form_.SchedulePreview()->model());
    return model->index(ARow, model->ColumnOf(form_.Schedule()->cdTenancyData.FindField(AField)));
  }
  std::vector<std::string> Units() {
    std::vector<std::string> units;
    // Walking the records moves the dataset's own cursor and leaves it at the end.
    TDataSet& d = form_.Schedule()->cdTenancyData;
    for (d.First(); !d.Eof(); d.Next()) units.push_back(d.FieldByName("UnitName").AsString());
    return units;
  }
  void FinishAnswering(TModalResult AAnswer) {
    // The answer is queued before the click because the question is asked and answered while
    // Finish is still being handled.
    ui_.Scripted()->QueueAnswer(AAnswer);
    QTest::mouseClick(Button(form_.Pages()->widget(5), "Finish"), Qt::LeftButton);
    ASSERT_EQ(ui_.Scripted()->Dialogs().size(), 1u);
  }

  // Members are destroyed in reverse order, so the form goes first, while the folder and the
  // guards still exist. Keep the form last.
  ClockGuard clock_{EncodeDate(2025, 3, 25) + 0.5};
  RandomSeedGuard seed_{46};
  UserInteractionGuard ui_;
  kestro_test::TempFolder folder_{"kestro_wizard"};
  TExcelImportForm form_;
};

TEST_F(BadCells, AreMarkedInThePreviewAndLeftEmpty) {
  ASSERT_NO_FATAL_FAILURE(OpenPreview());
  const TDataSet& d = form_.Schedule()->cdTenancyData;
  ASSERT_EQ(d.RecordCount(), 3);
  for (const char* field : {"Rent", "LeaseStart"}) {
    // Unit 2 holds the bad cell and Unit 1, just above it, serves as the good one in the same
    // column.
    const QModelIndex bad = Cell(1, field), good = Cell(0, field);
    EXPECT_TRUE(d.FieldValueAt(1, *d.FindField(field)).IsNull()) << field << ": nothing made up";
    EXPECT_FALSE(d.FieldValueAt(0, *d.FindField(field)).IsNull()) << field;
    EXPECT_TRUE(bad.data(Qt::BackgroundRole).isValid()) << field;
    EXPECT_FALSE(good.data(Qt::BackgroundRole).isValid()) << field;
    // What is painted: the cell's ground is red, its neighbour's is not.
    form_.SchedulePreview()->scrollTo(bad);
    // The picture is taken after scrolling, since visualRect gives positions for the current
    // scroll state and both must agree.
    const QImage shot = form_.SchedulePreview()->viewport()->grab().toImage();
    auto ground = [&](const QModelIndex& AAt) {
      const QRect r = form_.SchedulePreview()->visualRect(AAt);
      return shot.pixelColor(r.left() + 2, r.top() + 2);
    };
    // The colours are compared by a margin, not by exact value: red must lead green by more than
    // 40 in the bad cell, and the two must differ by less than 20 in the good one.
    EXPECT_GT(ground(bad).red(), ground(bad).green() + 40) << field;
    EXPECT_LT(std::abs(ground(good).red() - ground(good).green()), 20) << field;
  }
  // The cell still shows the worksheet's text although the field behind it is null.
  EXPECT_EQ(Cell(1, "Rent").data().toString(), "twenty thousand");
  EXPECT_EQ(Cell(1, "LeaseStart").data().toString(), "31/02/2020");
  // The message counts rows from 1, so index 1 reads as row 2, and it names the worksheet's
  // heading, not the field.
  EXPECT_EQ(Cell(1, "Rent").data(Qt::ToolTipRole).toString(),
            "row 2, Current Rent: \"twenty thousand\" is not a number");
  // The rent total passes over the null value while the unit count still includes its row, hence
  // three units.
  EXPECT_EQ(form_.PreviewFooter()->text(), "Rent: 22,250    Area:  -    ERV:  -    Units: x 3");
  EXPECT_TRUE(form_.PreviewNotes()->isVisible());
  EXPECT_NE(form_.PreviewNotes()->text().indexOf("2 cell(s) marked in red"), -1);
  EXPECT_NE(form_.PreviewNotes()->text().indexOf("matched to no field or not included): Floor."), -1)
      << ToStd(form_.PreviewNotes()->text());
  Shoot(form_, "ExcelImport5ReviewBadCells");
}

TEST_F(BadCells, FinishListsThemAndAsks) {
  ASSERT_NO_FATAL_FAILURE(OpenPreview());
  ASSERT_NO_FATAL_FAILURE(FinishAnswering(TModalResult::mrCancel));
  const auto& asked = ui_.Scripted()->Dialogs()[0];
  // One line per bad cell, so a row with two of them is listed twice.
  EXPECT_NE(asked.text.find("row 2, Current Rent: \"twenty thousand\" is not a number\n"
                            "row 2, Lease Start Date: \"31/02/2020\" is not a date\n"),
            std::string::npos)
      << asked.text;
  EXPECT_NE(asked.text.find("Yes: import these rows without those values"), std::string::npos);
  EXPECT_EQ(form_.result(), QDialog::Rejected) << "Cancel goes back to the preview";
  EXPECT_EQ(form_.Pages()->currentIndex(), 5);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "Mill Lane.okf"));
}

TEST_F(BadCells, NoLeavesTheirRowsOut) {
  ASSERT_NO_FATAL_FAILURE(OpenPreview());
  ASSERT_NO_FATAL_FAILURE(FinishAnswering(TModalResult::mrNo));
  EXPECT_EQ(form_.result(), QDialog::Accepted);
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "Mill Lane.okf"));
  // The row is gone from the schedule itself, not just from the written file.
  EXPECT_EQ(Units(), (std::vector<std::string>{"Unit 1", "Unit 3"}));
}

TEST_F(BadCells, YesImportsTheRowsWithoutThoseValues) {
  ASSERT_NO_FATAL_FAILURE(OpenPreview());
  ASSERT_NO_FATAL_FAILURE(FinishAnswering(TModalResult::mrYes));
  EXPECT_EQ(form_.result(), QDialog::Accepted);
  EXPECT_EQ(Units(), (std::vector<std::string>{"Unit 1", "Unit 2", "Unit 3"}));
}

TEST_F(BadCells, ACellPutRightIsNoLongerMarkedOrAsked) {
  ASSERT_NO_FATAL_FAILURE(OpenPreview());
  // Both cells must be put right, because one left over would still make Finish ask. 28/02/2020 is
  // read day first.
  for (const auto& [field, text] : {std::pair{"Rent", "20000"}, std::pair{"LeaseStart", "28/02/2020"}})
    ASSERT_TRUE(form_.SchedulePreview()->model()->setData(Cell(1, field), text)) << field;
  EXPECT_FALSE(Cell(1, "Rent").data(Qt::BackgroundRole).isValid());
  QTest::mouseClick(Button(form_.Pages()->widget(5), "Finish"), Qt::LeftButton);
  // No answer was queued, and the empty list shows that Finish went through without a question.
  EXPECT_TRUE(ui_.Scripted()->Dialogs().empty());
  EXPECT_EQ(form_.result(), QDialog::Accepted);
}

TEST(ExcelImportWizard, AFileThatIsNoWorkbookListsNoRange) {
  UserInteractionGuard ui;
  kestro_test::TempFolder folder("kestro_wizard");
  const std::string path = (folder.Path() / "notes.xlsx").string();
  // The unnamed stream is destroyed at the end of this statement, so the text is on disk and the
  // file closed before the form reads it.
  std::ofstream(path) << "not a workbook";
  TExcelImportForm form;
  form.SelectFile(ToQ(path));
  EXPECT_EQ(form.RangeList()->count(), 0);
  // The guard collects the error message, so the test can read it without a message box on screen.
  ASSERT_EQ(ui.Scripted()->Errors().size(), 1u);
  EXPECT_NE(ui.Scripted()->Errors()[0].find("cannot be read"), std::string::npos)
      << ui.Scripted()->Errors()[0];
}

}  // namespace
