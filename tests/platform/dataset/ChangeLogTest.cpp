/*
 * Exercises how TClientDataSet records, undoes, shares and sends on changes. Most tests start from
 * three merged records, change them through the cursor and compare the whole content as one line
 * of text. Cancelling, save points and applying updates all work on the same change log, and
 * merging empties it, after which older states are out of reach. Clones and nested datasets share
 * a log with their source or master. The provider tests send the log to another dataset or to an
 * in-memory query source that writes down the calls it receives.
 */
#include "platform/dataset/ClientDataSet.h"

#include <gtest/gtest.h>

namespace {

// Leaves C1=10, C2=20 and C3=30 as the base state. Without the merge the three appends would count
// as changes, and CancelUpdates would remove them.
void MakeList(TClientDataSet& cd) {
  cd.FieldDefs().Add("Code", TFieldType::ftString, 10);
  cd.FieldDefs().Add("Value", TFieldType::ftInteger);
  cd.CreateDataSet();
  for (int i = 1; i <= 3; ++i) cd.AppendRecord({"C" + std::to_string(i), i * 10});
  cd.MergeChangeLog();
}

// Lists the records this cursor sees, in its own filter and order. It moves the cursor and leaves
// it on the last record, which some tests rely on for the Delete that follows.
std::string Codes(TDataSet& cd) {
  std::string s;
  for (cd.First(); !cd.Eof(); cd.Next())
    s +=
        (s.empty() ? "" : "|") + cd.FieldByName("Code").AsString() + "=" + cd.FieldByName("Value").AsString();
  return s;
}

// A table held in memory, reached the way the database layer will be.
class FakeQuery : public IQuerySource {
 public:
  std::vector<std::vector<TVariant>> table{{"K1", 1}, {"K2", 2}};
  std::vector<std::string> log;
  // Makes the next ApplyUpdate throw, once; the flag clears itself, so a second attempt goes
  // through.
  bool failNext = false;

  void Fetch(const TParams& params, std::vector<TQueryField>& fields,
             std::vector<std::vector<TVariant>>& rows) override {
    TQueryField key{"Key", TFieldType::ftString, 10};
    // pfInKey marks the column that identifies a row, which is what upWhereKeyOnly searches by.
    key.Flags = {TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere, TProviderFlag::pfInKey};
    fields = {key, TQueryField{"Amount", TFieldType::ftInteger}};
    rows.clear();
    // The parameter is optional: without it all rows are returned, and with MinAmount 2 only K2
    // is.
    const TParam* min = params.FindParam("MinAmount");
    for (auto& r : table)
      if (!min || r[1].AsInteger() >= min->Value.AsInteger()) rows.push_back(r);
  }
  // Returns the number of rows changed. The failure comes before the table or the log is touched.
  int ApplyUpdate(const TUpdateRow& c) override {
    if (failNext) {
      failNext = false;
      throw EDatabaseError("duplicate key");
    }
    const std::vector<int> where = c.WhereFields();
    if (c.Kind == TUpdateKind::ukInsert) {
      table.push_back(c.NewValues);
      log.push_back("insert " + c.NewValues[0].AsString());
      return 1;
    }
    // Index 0 is the Key field. Any further field here would mean that the update mode was not
    // followed.
    EXPECT_EQ(where, std::vector<int>{0}) << "the key alone finds the row";
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i][0] == c.OldValues[0]) {
        if (c.Kind == TUpdateKind::ukDelete) {
          table.erase(table.begin() + static_cast<long>(i));
          log.push_back("delete " + c.OldValues[0].AsString());
        } else {
          // Writes the changed fields alone; the other columns keep what the table holds.
          for (int f : c.UpdateFields())
            table[i][static_cast<size_t>(f)] = c.NewValues[static_cast<size_t>(f)];
          log.push_back("update " + c.OldValues[0].AsString());
        }
        return 1;
      }
    // No row has the old key, so nothing was changed.
    return 0;
  }
  // The three transaction calls only write to the log. Rollback does not restore the table, so
  // changes accepted before a failure would stay in it.
  void StartTransaction() override { log.push_back("begin"); }
  void Commit() override { log.push_back("commit"); }
  void Rollback() override { log.push_back("rollback"); }
};

}  // namespace

TEST(ChangeLog, CountsCancelsAndMerges) {
  TClientDataSet cd;
  MakeList(cd);
  EXPECT_EQ(cd.ChangeCount(), 0);
  cd.First();
  cd.Edit();
  cd.FieldByName("Value").SetAsInteger(11);
  cd.Post();
  EXPECT_EQ(cd.UpdateStatus(), TUpdateStatus::usModified);
  cd.Next();
  cd.Delete();
  cd.AppendRecord({"C4", 40});
  EXPECT_EQ(cd.UpdateStatus(), TUpdateStatus::usInserted);
  // One change each for the edited C1, the deleted C2 and the appended C4.
  EXPECT_EQ(cd.ChangeCount(), 3);
  EXPECT_EQ(Codes(cd), "C1=11|C3=30|C4=40");
  cd.CancelUpdates();
  EXPECT_EQ(cd.ChangeCount(), 0);
  EXPECT_EQ(Codes(cd), "C1=10|C2=20|C3=30");
  cd.Last();
  cd.Delete();
  // The merge makes the deletion of C3 part of the base state, so the CancelUpdates after it has
  // nothing to bring back.
  cd.MergeChangeLog();
  cd.CancelUpdates();
  EXPECT_EQ(Codes(cd), "C1=10|C2=20");
  // With logging off, the append goes straight into the data and could not be cancelled.
  cd.SetLogChanges(false);
  cd.AppendRecord({"C5", 50});
  EXPECT_EQ(cd.ChangeCount(), 0);
}

TEST(ChangeLog, ChangesSurviveAPacket) {
  TClientDataSet cd;
  MakeList(cd);
  cd.First();
  cd.Edit();
  cd.FieldByName("Value").SetAsInteger(99);
  cd.Post();
  cd.Last();
  cd.Delete();
  TClientDataSet other;
  // The packet carries the change log with the records, old values and the deleted one included,
  // so the receiver can undo changes it did not make.
  other.SetXMLData(cd.XMLData());
  EXPECT_EQ(other.ChangeCount(), 2);
  other.CancelUpdates();
  EXPECT_EQ(Codes(other), "C1=10|C2=20|C3=30");
}

TEST(SavePoint, RestoresTheDataOfItsMoment) {
  TClientDataSet cd;
  MakeList(cd);
  const int sp = cd.SavePoint();
  cd.First();
  cd.Edit();
  cd.FieldByName("Value").SetAsInteger(1);
  cd.Post();
  const int sp2 = cd.SavePoint();
  // Post leaves the cursor on C1, so this removes the record edited just before.
  cd.Delete();
  cd.AppendRecord({"C9", 90});
  EXPECT_EQ(Codes(cd), "C2=20|C3=30|C9=90");
  cd.SetSavePoint(sp2);
  EXPECT_EQ(Codes(cd), "C1=1|C2=20|C3=30");
  cd.SetSavePoint(sp);
  EXPECT_EQ(Codes(cd), "C1=10|C2=20|C3=30");
  EXPECT_THROW(cd.SetSavePoint(sp2), EDatabaseError) << "later save points are gone";
  // Nothing is pending after the return to sp, so the same state gives the same number again.
  EXPECT_EQ(cd.SavePoint(), sp);
}

TEST(Clone, SharesRecordsWithItsOwnCursorFilterAndOrder) {
  TClientDataSet cd;
  MakeList(cd);
  cd.SetFilter("Value > 10");
  cd.SetFiltered(true);
  cd.Last();
  TClientDataSet clone;
  // False takes over the source's filter, which leaves C2 and C3; true, used below, starts without
  // it and sees all three.
  clone.CloneCursor(cd, false);
  EXPECT_EQ(clone.RecordCount(), 2);
  EXPECT_EQ(clone.FieldByName("Code").AsString(), "C3") << "starts on the source's record";
  TClientDataSet all;
  all.CloneCursor(cd, true);
  EXPECT_EQ(all.RecordCount(), 3);
  all.SetIndexFieldNames("Value");
  all.Last();
  all.Edit();
  // C3 drops from 30 to 5, the lowest value, and so moves from last to first. It also falls below
  // the source's limit of 10, which leaves only C2 visible there.
  all.FieldByName("Value").SetAsInteger(5);
  all.Post();
  EXPECT_EQ(all.RecNo(), 1) << "moved to its place in the clone's order";
  EXPECT_EQ(cd.RecordCount(), 1) << "the source sees the change through its filter";
  all.AppendRecord({"C7", 70});
  EXPECT_EQ(Codes(cd), "C2=20|C7=70");
  EXPECT_EQ(cd.FieldByName("Code").AsString(), "C7");
  // Codes() left the cursor on C7, so that is the record deleted. An insert that is deleted again
  // leaves no change behind.
  cd.Delete();
  EXPECT_EQ(all.RecordCount(), 3);
  EXPECT_EQ(cd.ChangeCount(), 1) << "one change log for all cursors (C3 changed; C7 came and went)";
}

TEST(Provider, FillsFromADatasetAndAppliesBack) {
  TClientDataSet source;
  MakeList(source);
  source.SetFilter("Code <> 'C2'");
  source.SetFiltered(true);
  TDataSetProvider pr(&source);
  TClientDataSet copy;
  copy.SetProvider(&pr);
  copy.Open();
  EXPECT_EQ(Codes(copy), "C1=10|C3=30") << "the source's filter is honoured";
  copy.First();
  copy.Edit();
  copy.FieldByName("Value").SetAsInteger(15);
  copy.Post();
  copy.AppendRecord({"C8", 80});
  copy.Last();
  // The copy holds C1, C3 and C8 at this point, so one step back from the last is C3.
  copy.Prior();
  copy.Delete();  // C3
  EXPECT_EQ(copy.ApplyUpdates(0), 0);
  EXPECT_EQ(copy.ChangeCount(), 0);
  // C2 was filtered out and never reached the copy, so applying the changes must leave it as it
  // was.
  source.SetFiltered(false);
  EXPECT_EQ(Codes(source), "C1=15|C2=20|C8=80");
}

TEST(Provider, QuerySourceWithParamsTransactionAndErrors) {
  auto q = std::make_shared<FakeQuery>();
  TDataSetProvider pr(q);
  pr.SetUpdateMode(TUpdateMode::upWhereKeyOnly);
  TClientDataSet cd;
  cd.SetProvider(&pr);
  cd.Params().Add("MinAmount", 2);
  cd.Open();
  EXPECT_EQ(cd.RecordCount(), 1);
  // Parameters are read when the dataset opens, so the new value takes effect only after the Close
  // and Open below.
  cd.Params().ParamByName("MinAmount").Value = 0;
  cd.Close();
  cd.Open();
  EXPECT_EQ(cd.RecordCount(), 2);
  cd.First();
  cd.Edit();
  cd.FieldByName("Amount").SetAsInteger(5);
  cd.Post();
  cd.AppendRecord({"K3", 3});
  // The failure hits the first change of the batch, so the table is still untouched when the
  // rollback comes.
  q->failNext = true;
  std::string reported;
  pr.OnUpdateError = [&](const TUpdateRow&, const std::string& m) { reported = m; };
  // The argument is the number of errors allowed. With 0 the first error stops the batch, and the
  // result is the number of errors met.
  EXPECT_EQ(cd.ApplyUpdates(0), 1);
  EXPECT_EQ(reported, "duplicate key");
  EXPECT_EQ(cd.ChangeCount(), 2) << "nothing applied when the batch stops";
  EXPECT_EQ(q->log.back(), "rollback");
  q->log.clear();
  // Both changes stayed in the log after the failure, so the same call can simply be repeated.
  EXPECT_EQ(cd.ApplyUpdates(0), 0);
  EXPECT_EQ(q->log, (std::vector<std::string>{"begin", "update K1", "insert K3", "commit"}));
  EXPECT_EQ(q->table[0][1].AsInteger(), 5);
  EXPECT_EQ(cd.ChangeCount(), 0);
  TClientDataSet noProvider;
  MakeList(noProvider);
  EXPECT_THROW(noProvider.ApplyUpdates(0), EDatabaseError);
}

TEST(SavePoint, MergedValuesCannotBeRestored) {
  TClientDataSet cd;
  MakeList(cd);
  const int sp = cd.SavePoint();
  cd.First();
  cd.Edit();
  cd.FieldByName("Value").SetAsInteger(1);
  cd.Post();
  cd.MergeChangeLog();
  // The merge dropped the old value 10 that going back would need. The call throws and leaves the
  // data as it is.
  EXPECT_THROW(cd.SetSavePoint(sp), EDatabaseError);
  EXPECT_EQ(Codes(cd), "C1=1|C2=20|C3=30");
  const int after = cd.SavePoint();
  cd.Delete();
  cd.SetSavePoint(after);
  EXPECT_EQ(Codes(cd), "C1=1|C2=20|C3=30") << "save points taken after the merge still work";
}

// Each edit after reading a save point keeps only what undoing it needs.
TEST(SavePoint, ManyEditAndReadCyclesRestoreInOrder) {
  TClientDataSet cd;
  MakeList(cd);
  std::vector<int> points;
  for (int i = 1; i <= 50; ++i) {
    // Each point is taken before the edit of its round, so points[10] belongs to round 11 and
    // holds the value of round 10, which is 1010. points[0] holds the original 10.
    points.push_back(cd.SavePoint());
    cd.First();
    cd.Edit();
    cd.FieldByName("Value").SetAsInteger(1000 + i);
    cd.Post();
  }
  cd.SetSavePoint(points[10]);
  EXPECT_EQ(Codes(cd), "C1=1010|C2=20|C3=30");
  cd.SetSavePoint(points[0]);
  EXPECT_EQ(Codes(cd), "C1=10|C2=20|C3=30");
  EXPECT_EQ(cd.ChangeCount(), 0);
}

TEST(ChangeLog, NestedChangesAreTheMastersChanges) {
  TClientDataSet master;
  master.AddField<TStringField>("ID", 10);
  auto& lines = master.AddField<TDataSetField>("Lines");
  TClientDataSet detail;
  detail.AddField<TStringField>("Item", 10);
  // The detail has no storage of its own: its rows live in the Lines field of the master's current
  // record.
  detail.SetDataSetField(&lines);
  master.CreateDataSet();
  master.AppendRecord({"M1"});
  detail.AppendRecord({"a"});
  master.MergeChangeLog();
  ASSERT_EQ(master.ChangeCount(), 0);

  master.First();
  detail.AppendRecord({"b"});
  detail.First();
  detail.Edit();
  detail.FieldByName("Item").SetAsString("a2");
  detail.Post();
  // The new "b" and the edited "a" were made through the detail but are counted by the master,
  // whose CancelUpdates takes both back.
  EXPECT_EQ(master.ChangeCount(), 2);
  master.CancelUpdates();
  EXPECT_EQ(master.ChangeCount(), 0);
  EXPECT_EQ(detail.RecordCount(), 1);
  detail.First();
  EXPECT_EQ(detail.FieldByName("Item").AsString(), "a");
}
