#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "platform/UserInteraction.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

// Name, Area, Rent (shown "#,##0", edited "0.##"), and a hidden Secret.
void BuildUnits(TClientDataSet& ds)
{
    ds.AddField<TStringField>("Name", 20).SetDisplayLabel("Unit");
    ds.AddField<TIntegerField>("Area");
    auto& rent = ds.AddField<TFloatField>("Rent");
    rent.SetDisplayFormat("#,##0");
    rent.SetEditFormat("0.##");
    ds.AddField<TStringField>("Secret", 10).SetVisible(false);
    ds.CreateDataSet();
    ds.AppendRecord({"Shop 1", 80, 1250.0, "x"});
    ds.AppendRecord({"Shop 2", 150, 3000.0, "y"});
    ds.AppendRecord({"Office", 400, 9800.5, "z"});
}

QString Cell(const QAbstractItemModel& m, int row, int col, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, col), role).toString();
}

TEST(DataSetItemModel, ShowsVisibleFieldsWithLabelsAndDisplayText)
{
    TClientDataSet ds;
    BuildUnits(ds);
    TDataSetItemModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(model.columnCount(), 3);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Unit");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Rent");
    EXPECT_EQ(Cell(model, 0, 0), "Shop 1");
    EXPECT_EQ(Cell(model, 2, 2), "9,801");
    EXPECT_EQ(Cell(model, 2, 2, Qt::EditRole), "9800.5");
    EXPECT_EQ(model.FieldAt(1), ds.FindField("Area"));
}

TEST(DataSetItemModel, FollowsFilterIndexRangeAndRecordChanges)
{
    TClientDataSet ds;
    BuildUnits(ds);
    TDataSetItemModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    ds.SetFilter("Area > 100");
    ds.SetFiltered(true);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(Cell(model, 0, 0), "Shop 2");
    ds.SetFiltered(false);
    ASSERT_EQ(model.rowCount(), 3);

    ds.AddIndex("byRentDesc", "Rent", {}, "Rent");
    ds.SetIndexName("byRentDesc");
    EXPECT_EQ(Cell(model, 0, 0), "Office");
    EXPECT_EQ(Cell(model, 2, 0), "Shop 1");

    ds.AddIndex("byArea", "Area");
    ds.SetIndexName("byArea");
    ds.SetRange({100}, {500});
    ASSERT_EQ(model.rowCount(), 2);
    ds.CancelRange();
    ASSERT_EQ(model.rowCount(), 3);

    ds.AppendRecord({"Yard", 10, 100.0, TVariant()});
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(Cell(model, 0, 0), "Yard");

    ds.First();
    ds.Edit();
    ds.FieldByName("Name").SetAsString("Store");
    ds.Post();
    EXPECT_EQ(Cell(model, 0, 0), "Store");

    ds.First();
    ds.Delete();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Cell(model, 0, 0), "Shop 1");

    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
    model.SetDataSet(nullptr);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST(DataSetItemModel, LetsGoOfAFreedDataSet)
{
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
    {
        TDataSetItemModel shortLived(&ds);
    }
    ds.AppendRecord({"Yard", 10, 100.0, TVariant()});
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(DataSetItemModel, EditsThroughTheFieldSetters)
{
    UserInteractionGuard ui;
    TClientDataSet ds;
    BuildUnits(ds);
    ds.FieldByName("Area").SetReadOnly(true);
    TDataSetItemModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), "99"));
    ASSERT_TRUE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);

    EXPECT_TRUE(model.setData(model.index(1, 2), "3500"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(Cell(model, 1, 2), "3,500");
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Rent").AsFloat(), 3500);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);

    // A value the field refuses is cancelled and shown.
    EXPECT_FALSE(model.setData(model.index(1, 2), "lots"));
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Cell(model, 1, 2), "3,500");
    ASSERT_EQ(ui.Scripted()->Errors().size(), 1u);
}

}  // namespace
