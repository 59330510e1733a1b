/*
 * Checks the dataset helpers on small in-memory tables: loading XML into an open dataset, listing
 * differences, copying rows, trimming and changing a field's type. MakeUnits() builds the usual
 * table, and values are appended by position, so their order must match the order of its fields.
 * Results that come back as XML are loaded into another dataset to be counted or read.
 */
#include "data/dmCDSUtils.h"

#include "platform/Currency.h"

#include <gtest/gtest.h>

namespace {

// Without the Area field the table has an older, narrower layout, which the loading test needs for
// its source.
void MakeUnits(TClientDataSet& cd, bool withArea = true) {
  cd.AddField<TStringField>("ID", 15);
  cd.AddField<TStringField>("TenancyCode", 10);
  cd.AddField<TStringField>("CodeBook", 10);
  if (withArea) cd.AddField<TFloatField>("Area");
  cd.AddField<TBooleanField>("Vacant");
  cd.CreateDataSet();
}

// Loading the XML also checks that it is a readable packet, not just that some text came back.
int Rows(const std::string& xml) {
  TClientDataSet d;
  d.SetXMLData(xml);
  return d.RecordCount();
}

}  // namespace

TEST(CDSUtils, SafeSetXMLDataKeepsFieldsAndAFailedLoadChangesNothing) {
  TClientDataSet old;
  MakeUnits(old, false);
  old.AppendRecord({"U1", "T1", "B1", true});
  TClientDataSet now;
  MakeUnits(now);
  now.AppendRecord({"KEEP", "", "", 1.0, false});
  // The source has no Area field. The target must keep its own, empty in the loaded row, while the
  // KEEP row is replaced.
  TdmdCDSUtils::cp_SafeSetCDSXMLData(now, old.XMLData());
  ASSERT_EQ(now.RecordCount(), 1);
  EXPECT_EQ(now.FieldByName("ID").AsString(), "U1");
  EXPECT_TRUE(now.FieldByName("Area").IsNull());
  // The row loaded before must survive the failure, so the old data may not be dropped until the
  // new data has been read.
  EXPECT_THROW(TdmdCDSUtils::cp_SafeSetCDSXMLData(now, "not a packet"), EDatabaseError);
  EXPECT_EQ(now.FieldByName("ID").AsString(), "U1");
  // rows without field definitions are unreadable: the target keeps its rows
  EXPECT_THROW(
      TdmdCDSUtils::cp_SafeSetCDSXMLData(
          now, "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW ID=\"X\"/><ROW ID=\"Y\"/></ROWDATA></DATAPACKET>"),
      EDatabaseError);
  ASSERT_EQ(now.RecordCount(), 1);
  EXPECT_EQ(now.FieldByName("ID").AsString(), "U1");

  TClientDataSet holder;
  holder.AddField<TBlobField>("cdPropertyData");
  holder.CreateDataSet();
  // The whole packet is stored as the value of one blob field, from which the next call reads it.
  holder.AppendRecord({old.XMLData()});
  TClientDataSet closed;  // not open: created from its persistent fields first
  closed.AddField<TStringField>("ID", 15);
  TdmdCDSUtils::cp_SafeSetCDSBinaryData(closed, holder, "cdPropertyData");
  // The packet carries four fields, but the dataset keeps only the one it declared.
  EXPECT_EQ(closed.FieldCount(), 1);
  EXPECT_EQ(closed.FieldByName("ID").AsString(), "U1");
}

TEST(CDSUtils, DifferenceListsOfRecordsAndDatasets) {
  TClientDataSet a, b;
  MakeUnits(a);
  MakeUnits(b);
  a.AppendRecord({"U1", "T1", "B1", 10.0, false});
  b.AppendRecord({"U1", "T1", "B1", 10.0, true});
  // The last argument limits the list to differences. Comparing a record with itself then gives no
  // rows, while false lists all five fields.
  EXPECT_EQ(Rows(TdmdCDSUtils::DiffDataSets(a, a, true)), 0);
  EXPECT_EQ(Rows(TdmdCDSUtils::DiffDataSets(a, a, false)), 5);
  EXPECT_EQ(Rows(TdmdCDSUtils::DiffDataSets(a, b, true)), 1);

  a.AppendRecord({"U2", "T2", "B2", 20.0, false});
  b.AppendRecord({"u3", "T3", "B3", 30.0, false});
  // Changes U1 in the second dataset only. With Vacant already different, that makes three changed
  // fields, followed by U2 missing and u3 added.
  b.First();
  b.Edit();
  b.FieldByName("TenancyCode").SetAsString("T9");
  b.FieldByName("CodeBook").SetAsString("B9");
  b.Post();
  TdmdCDSUtils u;
  TClientDataSet diff;
  diff.SetXMLData(u.DiffDatasetsComplete(a, b, "ID", ""));
  std::string kinds;
  // Joins the rows into one string, so a single comparison covers their order, numbering and
  // content.
  for (diff.First(); !diff.Eof(); diff.Next())
    kinds += diff.FieldByName("Index").AsString() + ":" + diff.FieldByName("ChangeType").AsString() + ":" +
             diff.FieldByName("FieldName").AsString() + ":" + diff.FieldByName("ID1").AsString() + " ";
  EXPECT_EQ(kinds,
            "1:Data change:TenancyCode:U1 2:Data change:CodeBook:U1 3:Data change:Vacant:U1 "
            "4:Row missing::U2 5:Row added::u3 ");
  u.SetHideCodeFieldsInDiff(true);
  // The count drops from 5 to 4 and comes back below, so the row is only hidden from view and not
  // deleted.
  EXPECT_EQ(u.cdDiff.RecordCount(), 4) << "TenancyCode is hidden, CodeBook is not";
  u.SetHideCodeFieldsInDiff(false);
  EXPECT_EQ(u.cdDiff.RecordCount(), 5);
  // Without a key field records cannot be matched: the result is empty and the earlier list is
  // closed.
  EXPECT_EQ(u.DiffDatasetsComplete(a, b, "", ""), "");
  EXPECT_FALSE(u.cdDiff.Active());
}

TEST(CDSUtils, CopyByTypeCutDownAndConvert) {
  TClientDataSet src, dst;
  MakeUnits(src);
  MakeUnits(dst);
  // The Area is null on purpose: it must arrive as null and not as 0, which the 5.5 in the second
  // row could not show.
  src.AppendRecord({"U1", "T1", "", TVariant(), true});
  src.AppendRecord({"U2", "T2", "", 5.5, true});
  TdmdCDSUtils::cp_CopyDataFromCDS(src, dst, false, false);
  ASSERT_EQ(dst.RecordCount(), 2);
  dst.First();
  EXPECT_TRUE(dst.FieldByName("Area").IsNull());
  EXPECT_TRUE(dst.FieldByName("Vacant").IsNull()) << "booleans are not copied";
  dst.Next();
  EXPECT_DOUBLE_EQ(dst.FieldByName("Area").AsFloat(), 5.5);

  // Copied by type: numbers, dates, texts and blobs; not the other types.
  TClientDataSet from, to;
  for (TClientDataSet* ds : {&from, &to}) {
    ds->AddField<TBCDField>("Bcd");
    ds->AddField<TFMTBCDField>("FmtBcd");
    ds->AddField<TLargeintField>("Big");
    ds->AddField<TTimeField>("At");
    ds->AddField<TMemoField>("Note");
    ds->CreateDataSet();
  }
  // The five values differ, so one that landed in the wrong field would be noticed.
  from.AppendRecord({Currency::FromDouble(1.5), Currency::FromDouble(2.5), 7, 0.25, "memo"});
  TdmdCDSUtils::cp_CopyDataFromCDS(from, to, true, false);
  EXPECT_DOUBLE_EQ(to.FieldByName("Bcd").AsFloat(), 1.5);
  EXPECT_TRUE(to.FieldByName("FmtBcd").IsNull());
  EXPECT_TRUE(to.FieldByName("Big").IsNull());
  EXPECT_DOUBLE_EQ(to.FieldByName("At").AsFloat(), 0.25);
  EXPECT_EQ(to.FieldByName("Note").AsString(), "memo");

  src.First();
  src.Edit();
  src.FieldByName("TenancyCode").SetAsString("NEW");
  src.Post();
  // The key is given as "u1" and still finds U1, so matching ignores case.
  TdmdCDSUtils::cp_RefreshCDSFromAnotherCDSUsingCloneCursor(src, dst, "ID", "u1");
  dst.First();
  EXPECT_EQ(dst.FieldByName("TenancyCode").AsString(), "NEW");

  // Two rows plus eight make ten. Cutting to three removes rows from the end and leaves U1, U2 and
  // X0.
  for (int i = 0; i < 8; ++i) dst.AppendRecord({"X" + std::to_string(i)});
  TdmdCDSUtils::cp_CutDatasetDownToSize(dst, 3);
  EXPECT_EQ(dst.RecordCount(), 3);
  dst.Last();
  EXPECT_EQ(dst.FieldByName("ID").AsString(), "X0");

  TClientDataSet ints;
  TField& qty = ints.AddField<TIntegerField>("Qty");
  qty.SetDisplayLabel("Quantity");
  qty.SetDisplayFormat("#,##0");
  TdmdCDSUtils u;
  // The converted field is the one returned, so the lines below use f and no longer qty.
  TField& f = u.ConvertFieldFromIntegerToFloat(ints, qty);
  EXPECT_EQ(f.DataType(), TFieldType::ftFloat);
  EXPECT_EQ(f.DisplayLabel(), "Quantity");
  // The dataset is created again with the new field type; 2.5 would not survive in an integer
  // column.
  TdmdCDSUtils::cp_CloseAndCreateDataset(ints);
  ints.AppendRecord({2.5});
  EXPECT_DOUBLE_EQ(ints.FieldByName("Qty").AsFloat(), 2.5);
  u.SetSensibleColumnWidths(ints);
  EXPECT_EQ(f.DisplayWidth(), 40);
}
