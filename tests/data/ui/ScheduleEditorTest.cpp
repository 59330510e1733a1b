// The "Tenancy Schedule View" window, driven through its grid and buttons.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

#include "data/ui/frScheduleEditor.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "platform/UserInteraction.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// Each test starts with one estate of four tenancies, with rents of 20,000, 21,000, 22,000 and
// 23,000 and leases of ten years from 25 March 2020. The world is declared ahead of the manager,
// so it is set up first and destroyed last. The estate pointer is filled from the manager in the
// constructor, and the tests compare it with what the grid shows.
class ScheduleEditor : public ::testing::Test {
 protected:
  ScheduleEditor() {
    estate = manager.AddPortfolio()->AddEstate();
    estate->EstateName = "Market Square";
    for (int i = 0; i < 4; ++i) {
      TORUTenancy& t = *estate->AddBlankTenancy();
      t.UnitAddressName = "Unit " + std::to_string(i + 1);
      t.TenantName = "Tenant " + std::to_string(i + 1);
      t.SetLeaseStart(EncodeDate(2020, 3, 25));
      t.SetLeaseLengthInYears(10);
      t.SetCurrentRentPA(Currency::FromInt(20000 + 1000 * i));
      t.ERV()->SetAmountUnweighted(Currency::FromInt(21000));
      // One accommodation line per tenancy keeps area and ERV editable; the lock test adds a
      // second line to one of them.
      t.AccomList()->AddAncillaryAccommodation(1000, 21);
    }
  }

  // Types into a cell of the grid as a user would, and commits with Enter.
  void EditCell(TScheduleEditorFrame& AFrame, int ARow, const char* AField, const QString& AText) {
    QTableView* grid = AFrame.Grid();
    const QModelIndex index = grid->model()->index(ARow, AFrame.ColumnOf(AField));
    grid->scrollTo(index);
    grid->setCurrentIndex(index);
    // F2 opens the editor on the current cell, so the cell has to be scrolled to and made current
    // first.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    // Editors are children of the viewport. One from an earlier edit may still be waiting for
    // deletion, so only a visible one counts.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr) << AField << " opened no editor";
    // Selecting the old text makes the typed text replace it instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, AText);
    QTest::keyClick(editor, Qt::Key_Return);
  }
  bool Editable(TScheduleEditorFrame& AFrame, int ARow, const char* AField) {
    // The answer can depend on the current row as well as on the cell asked for, so callers set
    // the current index beforehand.
    const QModelIndex index = AFrame.Grid()->model()->index(ARow, AFrame.ColumnOf(AField));
    return AFrame.Grid()->model()->flags(index) & Qt::ItemIsEditable;
  }
  void Shoot(QWidget& AWidget, const char* AName) {
    if (const char* folder = std::getenv("KESTRO_SCREENSHOT_DIR"))
      AWidget.grab().save(QString(folder) + "/" + AName + ".png");
  }

  kestro_test::TGeneratedWorld world;
  TORUPortfolioManager manager;
  TORUEstate* estate = nullptr;
};

TEST_F(ScheduleEditor, ThreeEditedCellsReachTheEstateOnOK) {
  TScheduleEditorForm form;
  form.SetEstate(estate);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Tenancy Schedule View");
  EXPECT_EQ(form.size(), QSize(1134, 684));
  TScheduleEditorFrame& frame = *form.Frame();
  EXPECT_EQ(frame.PropertyNameEdit()->text(), "Market Square");
  EXPECT_EQ(frame.Grid()->model()->headerData(frame.ColumnOf("ERVpsf"), Qt::Horizontal).toString(),
            "ERV psu");

  EditCell(frame, 0, "Tenant", "Acme Stores");
  EditCell(frame, 1, "Rent", "24500");
  EditCell(frame, 2, "LeaseEnd", "24/03/2035");
  // Nothing is selected here, so the typed text lands after the existing name and gives "Market
  // Square East".
  QTest::keyClicks(frame.PropertyNameEdit(), " East");
  // The footer is a table of its own with the same column positions as the grid, so ColumnOf
  // serves both.
  EXPECT_EQ(frame.Footer()->item(0, frame.ColumnOf("UnitName"))->text(), "Units: 4");
  EXPECT_EQ(frame.Footer()->item(0, frame.ColumnOf("Rent"))->text(), "89,500")
      << "20,000 + 24,500 + 22,000 + 23,000";
  Shoot(form, "ScheduleEditor");
  EXPECT_EQ(estate->GetTenancy(0)->TenantName, "Tenant 1") << "nothing reaches the estate before OK";

  // OK is the step that carries the edits over. The checks after it cover a text, an amount, a
  // date and the estate's name.
  QTest::mouseClick(frame.OKButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(estate->GetTenancy(0)->TenantName, "Acme Stores");
  EXPECT_EQ(estate->GetTenancy(1)->CurrentRentPA(), Currency::FromInt(24500));
  EXPECT_EQ(estate->GetTenancy(2)->LeaseEnd(), EncodeDate(2035, 3, 24));
  EXPECT_EQ(estate->EstateName, "Market Square East");
}

TEST_F(ScheduleEditor, LockedRowsRefuseTheirCells) {
  // Both locks are prepared before SetEstate hands the estate to the form. Row 1 gets its lock
  // from a second accommodation line, row 2 from user-defined events.
  estate->GetTenancy(1)->AccomList()->AddAncillaryAccommodation(50, 3);  // two lines
  estate->GetTenancy(2)->UserDefinedEvents = true;
  TScheduleEditorForm form;
  form.SetEstate(estate);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TScheduleEditorFrame& frame = *form.Frame();
  QTableView* grid = frame.Grid();

  // The lock messages follow the current row, so row 1 is made current before they are checked.
  grid->setCurrentIndex(grid->model()->index(1, frame.ColumnOf("Tenant")));
  for (const char* field : {"Area", "ERVpsf", "ERV"}) EXPECT_FALSE(Editable(frame, 1, field)) << field;
  EXPECT_TRUE(Editable(frame, 1, "Tenant"));
  EXPECT_TRUE(Editable(frame, 0, "Area")) << "other rows keep their area";
  EXPECT_TRUE(frame.AccommodationLockMessage()->isVisible());
  EXPECT_FALSE(Editable(frame, 1, "RentPSF")) << "a figure of its own";

  // Moving to row 2 swaps one message for the other, and this lock reaches further: row 0 has no
  // lock of its own and still refuses an edit.
  grid->setCurrentIndex(grid->model()->index(2, frame.ColumnOf("Tenant")));
  EXPECT_TRUE(frame.AdvancedLockMessage()->isVisible());
  EXPECT_FALSE(frame.AccommodationLockMessage()->isVisible());
  EXPECT_FALSE(Editable(frame, 0, "Tenant")) << "the whole grid while the locked row is current";
  Shoot(form, "ScheduleEditorLocked");
}

TEST_F(ScheduleEditor, CancelAsksAndNoKeepsTheEdits) {
  UserInteractionGuard ui;
  TScheduleEditorForm form;
  form.SetEstate(estate);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EditCell(*form.Frame(), 0, "Tenant", "Changed");
  // No keeps the window open with the edit still in the frame's schedule.
  ui.Scripted()->QueueAnswer(TModalResult::mrNo);
  QTest::mouseClick(form.Frame()->CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Frame()->Schedule().cdTenancyData.FieldByName("Tenant").AsString(), "Changed");
  ui.Scripted()->QueueAnswer(TModalResult::mrYes);
  // Escape asks the same question as the Cancel button and so uses up the second queued answer.
  // Yes closes the window, and the estate keeps its first tenant name.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(estate->GetTenancy(0)->TenantName, "Tenant 1");
}

TEST_F(ScheduleEditor, NoAreaShowsZeroPerUnit) {
  // The rents and ERVs stay while the areas go, so a figure per unit of area would have nothing to
  // divide by. The footer is expected to show 0 for both.
  for (int i = 0; i < estate->GetNumberOfTenancies(); ++i)
    estate->GetTenancy(i)->AccomList()->ClearAllAccommodations();
  // The frame works without its form and without being shown, as only the footer's text is read.
  TScheduleEditorFrame frame;
  frame.SetEstate(estate);
  EXPECT_EQ(frame.Footer()->item(0, frame.ColumnOf("ERVpsf"))->text(), "0");
  EXPECT_EQ(frame.Footer()->item(0, frame.ColumnOf("RentPSF"))->text(), "0");
}

}  // namespace
