// Records, fields and datasets that go away while others still hold them:
// clones, save points, replaced fields, reloads and freed lookup datasets.
#include "platform/dataset/ClientDataSet.h"
#include "tests/platform/dataset/Stock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using kestro_test::MakeStock;

std::string Rows(TDataSet& cd) { return kestro_test::StockRows(cd); }

}  // namespace

// Cursor A edits a record it inserted; a clone makes that record go away;
// A counts its records (resynchronising its view) and posts.
TEST(Lifetime, PostOnARecordGoneThroughACloneRaisesAndWritesNothing) {
  // Each case removes record D in another way, and left is what cursor A must show afterwards.
  // Only the save point case uses the second argument.
  struct Case {
    const char* name;
    std::function<void(TClientDataSet& clone, int savePoint)> removeIt;
    const char* left;
  };
  const Case cases[] = {
      {"clone deletes it",
       [](TClientDataSet& c, int) {
         // The clone has a cursor of its own, so it must move to D before it deletes.
         c.Locate("Code", "D");
         c.Delete();
       },
       "A=1|B=2|C=3"},
      {"clone restores an earlier save point", [](TClientDataSet& c, int sp) { c.SetSavePoint(sp); },
       "A=1|B=2|C=3"},
      {"clone empties the dataset", [](TClientDataSet& c, int) { c.EmptyDataSet(); }, ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TClientDataSet a;
    MakeStock(a);
    // Taken before D is appended, so going back to it undoes the insertion.
    const int sp = a.SavePoint();
    a.AppendRecord({"D", 4});
    // AppendRecord posts D and leaves the cursor on it, so this edit is on D and stays pending
    // while the clone works.
    a.Edit();
    a.FieldByName("Qty").SetAsInteger(40);
    TClientDataSet clone;
    clone.CloneCursor(a, true);
    tc.removeIt(clone, sp);
    (void)a.RecordCount();
    EXPECT_THROW(a.Post(), EDatabaseError);
    // The failed Post must also end the edit; otherwise the cursor would remain in edit state on a
    // record that no longer exists.
    EXPECT_EQ(a.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Rows(a), tc.left);
  }
}

TEST(Lifetime, PostAfterAnotherCursorChangedOtherRecordsStillWrites) {
  TClientDataSet a;
  MakeStock(a);
  a.Locate("Code", "B");
  a.Edit();
  a.FieldByName("Qty").SetAsInteger(20);
  TClientDataSet clone;
  clone.CloneCursor(a, true);
  clone.First();
  clone.Delete();  // A goes; B stays
  (void)a.RecordCount();
  // With A gone, B moves from second place to first. The pending edit has to follow the record
  // itself and not its old position.
  a.Post();
  EXPECT_EQ(Rows(a), "B=20|C=3");
}

// An active Sum(Qty) next to the integer field being replaced by a float one
// of the same name (the way a stored schedule converts a column).
TEST(Lifetime, AggregatesFollowReplacedFields) {
  TClientDataSet cd;
  cd.AddField<TStringField>("Code", 10);
  cd.AddField<TIntegerField>("Qty");
  auto& total = cd.AddField<TAggregateField>("Total");
  total.SetExpression("Sum(Qty)");
  total.SetActive(true);
  TAggregate& count = cd.Aggregates().Add();
  // Arithmetic around the function is part of the expression: (1 + 2) * 2 = 6 now, and 3.75 * 2 =
  // 7.5 after the replacement.
  count.SetExpression("Sum(Qty) * 2");
  count.SetActive(true);
  cd.SetAggregatesActive(true);
  cd.CreateDataSet();
  cd.AppendRecord({"A", 1});
  cd.AppendRecord({"B", 2});
  ASSERT_EQ(total.Value().AsFloat(), 3.0);
  ASSERT_EQ(count.Value().AsFloat(), 6.0);
  // Kept from the time when Qty is still an integer, for the reload at the end of the test.
  const std::string packet = cd.XMLData();

  cd.Close();
  TField& oldQty = cd.FieldByName("Qty");
  cd.RemoveField(oldQty);
  // No definition of the integer Qty may be left when CreateDataSet runs again.
  cd.FieldDefs().Clear();
  cd.AddField<TFloatField>("Qty");
  cd.CreateDataSet();
  // The new Qty was added after Total, so the field order is now Code, Total, Qty. The null fills
  // the place of the aggregate field.
  cd.AppendRecord({"A", TVariant(), 1.5});
  cd.AppendRecord({"B", TVariant(), 2.25});
  EXPECT_EQ(total.Value().AsFloat(), 3.75) << "the aggregate reads the new field";
  EXPECT_EQ(count.Value().AsFloat(), 7.5);

  // fields made from each packet: a reload makes new ones
  TClientDataSet loaded;
  TAggregate& sum = loaded.Aggregates().Add();
  sum.SetExpression("Sum(Qty)");
  sum.SetActive(true);
  loaded.SetAggregatesActive(true);
  loaded.SetXMLData(packet);
  ASSERT_EQ(sum.Value().AsFloat(), 3.0);
  // The second load replaces the integer Qty with a float one, and the aggregate must bind to the
  // new field by name.
  loaded.SetXMLData(cd.XMLData());
  EXPECT_EQ(sum.Value().AsFloat(), 3.75);
}

TEST(Lifetime, LookupFieldForgetsAFreedLookupDataSet) {
  TClientDataSet units;
  units.AddField<TStringField>("Code", 10);
  auto& name = units.AddField<TStringField>("TenantName", 30);
  name.SetFieldKind(TFieldKind::fkLookup);
  name.SetKeyFields("Code");
  name.SetLookupKeyFields("Code");
  name.SetLookupResultField("Name");
  // Held by pointer so that the test can free it while the lookup field in units still refers to
  // it.
  auto tenants = std::make_unique<TClientDataSet>();
  tenants->FieldDefs().Add("Code", TFieldType::ftString, 10);
  tenants->FieldDefs().Add("Name", TFieldType::ftString, 30);
  tenants->CreateDataSet();
  tenants->AppendRecord({"T1", "Acme Ltd"});
  name.SetLookupDataSet(tenants.get());
  units.CreateDataSet();
  units.AppendRecord({"T1"});
  // Shows that the link works first, so the null after the reset can only come from freeing
  // tenants.
  ASSERT_EQ(name.AsString(), "Acme Ltd");

  tenants.reset();
  EXPECT_EQ(name.LookupDataSet(), nullptr);
  EXPECT_TRUE(name.IsNull());
}

TEST(Lifetime, FieldChangesReachObserversWhileControlsAreDisabled) {
  TClientDataSet cd;
  MakeStock(cd);
  int layoutNotices = 0;
  cd.AddObserver([&](TDataSet&, TDataEvent e, const TField*) {
    if (e == TDataEvent::deLayoutChange) ++layoutNotices;
  });
  const uint64_t before = cd.LayoutVersion();
  cd.DisableControls();
  cd.Close();  // its default fields are freed
  // The version lets a holder of field pointers notice the change without being an observer.
  EXPECT_NE(cd.LayoutVersion(), before);
  // Code and Qty both go, but the close sends a single notice, and it is not held back until
  // EnableControls.
  EXPECT_EQ(layoutNotices, 1) << "views holding the fields hear of it at once";
  cd.EnableControls();
}

TEST(Lifetime, ProviderAndItsSourceForgetEachOtherWhenFreed) {
  auto source = std::make_unique<TClientDataSet>();
  MakeStock(*source);
  auto provider = std::make_unique<TDataSetProvider>(source.get());
  TClientDataSet client;
  client.SetProvider(provider.get());
  client.Open();
  ASSERT_EQ(Rows(client), "A=1|B=2|C=3");

  // The chain is client, provider, source. Freeing the source clears the provider's pointer, so
  // Refresh raises instead of reading a freed dataset, and the rows already fetched stay in the
  // client.
  source.reset();
  EXPECT_EQ(provider->DataSet(), nullptr);
  EXPECT_THROW(client.Refresh(), EDatabaseError);
  provider.reset();
  EXPECT_EQ(client.Provider(), nullptr);
  EXPECT_THROW(client.ApplyUpdates(0), EDatabaseError);
  EXPECT_EQ(Rows(client), "A=1|B=2|C=3");
}

TEST(Lifetime, IndexFieldsOfAClosedDataSetAreNotTheFreedOnes) {
  TClientDataSet cd;
  MakeStock(cd);  // fields made from the definitions
  cd.SetIndexFieldNames("Qty");
  ASSERT_EQ(cd.IndexFieldCount(), 1);
  cd.Close();  // those fields are freed
  // The index field names survive the close, but there are no fields to resolve them to until
  // CreateDataSet makes new ones.
  EXPECT_EQ(cd.IndexFieldCount(), 0);
  cd.CreateDataSet();
  ASSERT_EQ(cd.IndexFieldCount(), 1);
  // Compares addresses, because a stale pointer could still belong to a field with the right name.
  EXPECT_EQ(&cd.IndexFields(0), cd.FindField("Qty"));
}
