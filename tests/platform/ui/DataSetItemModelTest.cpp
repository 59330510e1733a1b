/*
 * Checks the item model that shows a TDataSet in Qt views, first through the model's own calls and
 * then through a real QTableView driven by key presses. In most tests a QAbstractItemModelTester
 * stays attached, so each dataset change also tests the signals the model sends. The dataset is
 * the source of truth: edits go through its fields and are posted at once, and changes made to it
 * directly must show up in the model. The lifetime tests free datasets, models and fields in
 * different orders.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "platform/UserInteraction.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

// Name, Area, Rent (shown "#,##0", edited "0.##"), and a hidden Secret.
void BuildUnits(TClientDataSet& ds) {
  ds.AddField<TStringField>("Name", 20).SetDisplayLabel("Unit");
  ds.AddField<TIntegerField>("Area");
  auto& rent = ds.AddField<TFloatField>("Rent");
  rent.SetDisplayFormat("#,##0");
  rent.SetEditFormat("0.##");
  // Hidden, so the model built on this dataset has three columns for four fields.
  ds.AddField<TStringField>("Secret", 10).SetVisible(false);
  ds.CreateDataSet();
  ds.AppendRecord({"Shop 1", 80, 1250.0, "x"});
  ds.AppendRecord({"Shop 2", 150, 3000.0, "y"});
  ds.AppendRecord({"Office", 400, 9800.5, "z"});
}

QString Cell(const QAbstractItemModel& m, int row, int col, int role = Qt::DisplayRole) {
  return m.data(m.index(row, col), role).toString();
}

TEST(DataSetItemModel, ShowsVisibleFieldsWithLabelsAndDisplayText) {
  TClientDataSet ds;
  BuildUnits(ds);
  TDataSetItemModel model(&ds);
  // In Fatal mode a broken model rule, such as rows changing without the matching signal, aborts
  // the run at that point.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  ASSERT_EQ(model.columnCount(), 3);
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Unit");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Rent");
  EXPECT_EQ(Cell(model, 0, 0), "Shop 1");
  // The display format has no decimals, so 9800.5 shows as 9,801; the edit role keeps the exact
  // 9800.5.
  EXPECT_EQ(Cell(model, 2, 2), "9,801");
  EXPECT_EQ(Cell(model, 2, 2, Qt::EditRole), "9800.5");
  EXPECT_EQ(model.FieldAt(1), ds.FindField("Area"));
}

TEST(DataSetItemModel, FollowsFilterIndexRangeAndRecordChanges) {
  TClientDataSet ds;
  BuildUnits(ds);
  TDataSetItemModel model(&ds);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  // Areas are 80, 150 and 400, so Shop 2 and Office remain.
  ds.SetFilter("Area > 100");
  ds.SetFiltered(true);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(Cell(model, 0, 0), "Shop 2");
  ds.SetFiltered(false);
  ASSERT_EQ(model.rowCount(), 3);

  // The last argument names the descending fields, so the largest rent, 9800.5 for Office, comes
  // first.
  ds.AddIndex("byRentDesc", "Rent", {}, "Rent");
  ds.SetIndexName("byRentDesc");
  EXPECT_EQ(Cell(model, 0, 0), "Office");
  EXPECT_EQ(Cell(model, 2, 0), "Shop 1");

  ds.AddIndex("byArea", "Area");
  ds.SetIndexName("byArea");
  // Limits on the indexed field Area: 150 and 400 lie within 100 to 500, and 80 drops out.
  ds.SetRange({100}, {500});
  ASSERT_EQ(model.rowCount(), 2);
  ds.CancelRange();
  ASSERT_EQ(model.rowCount(), 3);

  // byArea is still the active index, so the new record with area 10 appears in row 0 and not at
  // the end.
  ds.AppendRecord({"Yard", 10, 100.0, TVariant()});
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Cell(model, 0, 0), "Yard");

  ds.First();
  ds.Edit();
  // Name is not part of the active index, so the renamed record keeps its row.
  ds.FieldByName("Name").SetAsString("Store");
  ds.Post();
  EXPECT_EQ(Cell(model, 0, 0), "Store");

  // Removes the area 10 record; Shop 1 with area 80 is the smallest again.
  ds.First();
  ds.Delete();
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(Cell(model, 0, 0), "Shop 1");

  ds.Close();
  EXPECT_EQ(model.rowCount(), 0);
  model.SetDataSet(nullptr);
  EXPECT_EQ(model.columnCount(), 0);
}

TEST(DataSetItemModel, LetsGoOfAFreedDataSet) {
  // Declared before the dataset's block so that it outlives the dataset.
  TDataSetItemModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  {
    TClientDataSet ds;
    BuildUnits(ds);
    model.SetDataSet(&ds);
    ASSERT_EQ(model.rowCount(), 3);
  }
  EXPECT_EQ(model.DataSet(), nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
  EXPECT_EQ(model.FieldAt(0), nullptr);

  // A model freed first leaves nothing behind in the dataset.
  TClientDataSet ds;
  BuildUnits(ds);
  { TDataSetItemModel shortLived(&ds); }
  // The append notifies whatever is still bound; a link to the destroyed model would be used here.
  ds.AppendRecord({"Yard", 10, 100.0, TVariant()});
  EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(DataSetItemModel, EditsThroughTheFieldSetters) {
  UserInteractionGuard ui;
  TClientDataSet ds;
  BuildUnits(ds);
  ds.FieldByName("Area").SetReadOnly(true);
  TDataSetItemModel model(&ds);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  // A read-only field is refused without a message; the error count at the end of the test stays
  // at the one from "lots".
  EXPECT_FALSE(model.setData(model.index(0, 1), "99"));
  ASSERT_TRUE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);

  EXPECT_TRUE(model.setData(model.index(1, 2), "3500"));
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(Cell(model, 1, 2), "3,500");
  // Writing to a cell moves the dataset's cursor to that row. Model rows count from 0 and records
  // from 1, so row 1 is record 2.
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_DOUBLE_EQ(ds.FieldByName("Rent").AsFloat(), 3500);
  // Back in browse state: setData has posted the record, not just changed the field.
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);

  // A value the field refuses is cancelled and shown.
  EXPECT_FALSE(model.setData(model.index(1, 2), "lots"));
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Cell(model, 1, 2), "3,500");
  ASSERT_EQ(ui.Scripted()->Errors().size(), 1u);
}

// Qt's warnings while a block runs (an editor taken from under its view, ...).
class WarningCatcher {
 public:
  WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::Handle); }
  ~WarningCatcher() { qInstallMessageHandler(previous_); }
  WarningCatcher(const WarningCatcher&) = delete;
  WarningCatcher& operator=(const WarningCatcher&) = delete;
  // Static because Qt's message handler is a plain function with no object passed to it. The list
  // is shared and outlives each catcher, so a test clears it before it starts.
  static QStringList& Caught() {
    static QStringList list;
    return list;
  }

 private:
  // Keeps warnings and worse. The previous handler is not called, so caught messages are not
  // printed.
  static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) Caught() << message;
  }
  QtMessageHandler previous_ = nullptr;
};

// 300 units in a small grid, scrolled down to unit 200.
struct Grid {
  // Members are destroyed in reverse order: the view goes before its model, and the model before
  // its dataset.
  TClientDataSet ds;
  TDataSetItemModel model;
  QTableView view;

  Grid() {
    ds.AddField<TStringField>("Name", 20);
    ds.AddField<TIntegerField>("Area");
    ds.AddField<TStringField>("Floor", 10);
    ds.CreateDataSet();
    // Area equals the grid row, so a cell that was not edited can be recognised later by its
    // number.
    for (int i = 0; i < 300; ++i) ds.AppendRecord({"Unit " + std::to_string(i), i, "G"});
    model.SetDataSet(&ds);
    view.setModel(&model);
    view.setItemDelegate(new TDataSetGridDelegate(&view));
    view.resize(400, 200);
    view.show();
    // The key presses and the focusWidget() lookup need an active window with the focus in the
    // grid.
    view.activateWindow();
    view.setFocus();
    view.setCurrentIndex(model.index(200, 1));
    view.scrollTo(model.index(200, 1), QAbstractItemView::PositionAtTop);
    // Lets showing, activation and scrolling take effect before a test reads the scroll position.
    QApplication::processEvents();
  }

  // Types into the current cell as a user does: F2, the text, then a key.
  void TypeInCurrentCell(const QString& text, Qt::Key finish) {
    QTest::keyClick(&view, Qt::Key_F2);
    // The open editor is found through the focus, which it takes when F2 opens it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(editor, nullptr) << "no editor opened";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, finish);
    QApplication::processEvents();
  }
};

TEST(DataSetItemModel, GridEditsPostAndMoveOnKeepingTheScrollPosition) {
  UserInteractionGuard ui;
  WarningCatcher warnings;
  WarningCatcher::Caught().clear();
  // Built before the signal spy below, so the reset caused by binding the dataset is not counted.
  Grid g;
  QAbstractItemModelTester tester(&g.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy resets(&g.model, &QAbstractItemModel::modelReset);
  const int scroll = g.view.verticalScrollBar()->value();
  // With the grid still at the top, the later check for an unchanged position would prove nothing.
  ASSERT_GT(scroll, 0);

  // Each step starts in the cell where the one before ended. Column 2 is the last, so Enter there
  // moves on to column 0 of the next row: (200, 2) leads to (201, 0).
  struct Step {
    const char* name;
    Qt::Key key;
    const char* text;
    int row, column;          // cell typed in
    int nextRow, nextColumn;  // current cell afterwards
  } steps[] = {
      {"Tab", Qt::Key_Tab, "77", 200, 1, 200, 2},
      {"Enter", Qt::Key_Return, "1st", 200, 2, 201, 0},
      {"Enter on the keypad", Qt::Key_Enter, "Unit X", 201, 0, 201, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(g.view.currentIndex(), g.model.index(s.row, s.column));
    g.TypeInCurrentCell(s.text, s.key);
    EXPECT_EQ(g.ds.State(), TDataSetState::dsBrowse) << "posted at once";
    // Compared as display text, which for these fields without a format is just what was typed.
    EXPECT_EQ(g.model.data(g.model.index(s.row, s.column)).toString(), s.text);
    EXPECT_EQ(g.view.currentIndex(), g.model.index(s.nextRow, s.nextColumn));
    EXPECT_EQ(g.view.verticalScrollBar()->value(), scroll);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && focus->isVisible()) << "the focus is on no hidden editor";
    // the next cell's editor is open: leave it
    if (QApplication::focusWidget() != &g.view) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  }
  // Puts the dataset itself on the edited record, to see that the values are stored there and not
  // only shown by the model.
  g.ds.SetRecNo(201);  // grid row 200
  EXPECT_EQ(g.ds.FieldByName("Area").AsInteger(), 77);
  EXPECT_EQ(g.ds.FieldByName("Floor").AsString(), "1st");
  g.ds.Next();
  EXPECT_EQ(g.ds.FieldByName("Name").AsString(), "Unit X");
  EXPECT_EQ(g.ds.FieldByName("Area").AsInteger(), 201) << "the rest of the row is kept";
  // A model reset makes a view drop its current cell and open editor, which would break typing
  // from cell to cell.
  EXPECT_EQ(resets.count(), 0) << "an edit in place resets nothing";
  EXPECT_TRUE(WarningCatcher::Caught().isEmpty()) << WarningCatcher::Caught().join("\n").toStdString();
  EXPECT_TRUE(ui.Scripted()->Errors().empty());
}

// The model holds field pointers; the fields go while bound views are off.
TEST(DataSetItemModel, FieldsFreedWhileControlsAreDisabled) {
  TClientDataSet source;
  BuildUnits(source);
  const std::string packet = source.XMLData();

  TClientDataSet ds;  // fields made from each packet
  ds.SetXMLData(packet);
  TDataSetItemModel model(&ds);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Four columns, not three: a field made from the packet does not carry over that Secret was
  // hidden, nor the label "Unit".
  ASSERT_EQ(model.columnCount(), 4);
  ds.DisableControls();
  // Frees the old fields and makes new ones while the model gets no word of it; the two reads
  // below must not touch the old pointers.
  ds.SetXMLData(packet);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Shop 1");
  ds.EnableControls();
  // Compares pointers: the model must hold the new field object, not merely one with the same
  // name.
  EXPECT_EQ(model.FieldAt(0), ds.FindField("Name"));

  // a persistent field removed from a closed dataset
  TClientDataSet units;
  BuildUnits(units);
  TDataSetItemModel unitsModel(&units);
  units.Close();
  units.DisableControls();
  units.RemoveField(units.FieldByName("Name"));
  // Name is gone and Secret is hidden, which leaves Area and Rent even before the controls are
  // enabled again.
  EXPECT_EQ(unitsModel.columnCount(), 2);
  EXPECT_EQ(unitsModel.headerData(0, Qt::Horizontal).toString(), "Area");
  units.EnableControls();
}

}  // namespace
