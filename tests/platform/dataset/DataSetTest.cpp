/*
 * Exercises the dataset as its users see it: fields and their texts, cursor movement, editing,
 * events, bookmarks, observers and checks on stored values. Each test builds its own in-memory
 * table, usually with the two helpers below, so no records pass from one test to another. A value
 * is set on a field while a record is being inserted or edited, passes the field's checks and
 * conversions, and is stored at Post. Filters and index fields then decide which records the
 * cursor visits and in what order.
 */
#include "platform/FormatSettings.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Name (string 10), Qty (integer), Price (float), When (date)
void MakeTable(TClientDataSet& cd) {
  cd.FieldDefs().Add("Name", TFieldType::ftString, 10);
  cd.FieldDefs().Add("Qty", TFieldType::ftInteger);
  cd.FieldDefs().Add("Price", TFieldType::ftFloat);
  cd.FieldDefs().Add("When", TFieldType::ftDate);
  cd.CreateDataSet();
}

// Goes through the same Append, set and Post steps as a user's entry, so field checks, cutting and
// events apply. The new record stays current afterwards, and When is left null.
void Add(TClientDataSet& cd, const TVariant& name, const TVariant& qty, const TVariant& price) {
  cd.Append();
  cd.FieldByName("Name").SetValue(name);
  cd.FieldByName("Qty").SetValue(qty);
  cd.FieldByName("Price").SetValue(price);
  cd.Post();
}

}  // namespace

TEST(DataSet, NullIsDistinctFromZeroAndFieldNamesIgnoreCase) {
  TClientDataSet cd;
  MakeTable(cd);
  Add(cd, "a", 0, TVariant());
  EXPECT_FALSE(cd.FieldByName("qty").IsNull());
  EXPECT_EQ(cd.FieldByName("QTY").AsInteger(), 0);
  EXPECT_TRUE(cd.FieldByName("price").IsNull());
  // A null reads as zero or as empty text, so only IsNull tells it apart from a stored 0.
  EXPECT_EQ(cd.FieldByName("Price").AsFloat(), 0.0);
  EXPECT_EQ(cd.FieldByName("Price").AsString(), "");
  // FindField answers nullptr for an unknown name, while FieldByName throws, so its result can be
  // used without a check.
  EXPECT_EQ(cd.FindField("Missing"), nullptr);
  try {
    cd.FieldByName("Missing");
    FAIL() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Missing' not found");
  }
}

TEST(DataSet, LongTextIsCutToTheFieldSize) {
  TClientDataSet cd;
  MakeTable(cd);
  Add(cd, "abcdefghijklmno", 1, 1.0);
  EXPECT_EQ(cd.FieldByName("Name").AsString(), "abcdefghij");
  // The size of 10 counts characters, not bytes. A cut at ten bytes would leave five letters, and
  // a cut at an odd byte would split one.
  Add(cd, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 1, 1.0);
  EXPECT_EQ(cd.FieldByName("Name").AsString().size(), 20u);  // ten two-byte letters
}

TEST(DataSet, CursorWalksAndEditsWithOldValues) {
  TClientDataSet cd;
  MakeTable(cd);
  for (int i = 1; i <= 5; ++i) Add(cd, "n" + std::to_string(i), i, i * 1.5);
  EXPECT_EQ(cd.RecordCount(), 5);
  int sum = 0, n = 0;
  for (cd.First(); !cd.Eof(); cd.Next()) {
    sum += cd.FieldByName("Qty").AsInteger();
    ++n;
  }
  EXPECT_EQ(sum, 15);
  // Together with the sum of 1 to 5 this shows that the loop visits each record once and ends
  // after the last.
  EXPECT_EQ(n, 5);
  cd.Last();
  EXPECT_EQ(cd.RecNo(), 5);
  cd.Prior();
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 4);
  cd.Edit();
  cd.FieldByName("Qty").SetAsInteger(40);
  // The value from before the edit stays readable until Post or Cancel.
  EXPECT_EQ(cd.FieldByName("Qty").OldValue().AsInteger(), 4);
  cd.Cancel();
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 4);
  cd.Edit();
  cd.FieldByName("Qty").SetAsInteger(40);
  cd.Post();
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 40);
  cd.Delete();
  EXPECT_EQ(cd.RecordCount(), 4);
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 5);  // the next record
  cd.First();
  // Insert places the new record before the current one, here the first; Append would put it at
  // the end.
  cd.Insert();
  cd.FieldByName("Qty").SetAsInteger(0);
  cd.Post();
  cd.First();
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 0);
  // After Post the dataset is only browsing, and setting a field needs Edit, Insert or Append
  // first.
  EXPECT_THROW(cd.FieldByName("Qty").SetAsInteger(1), EDatabaseError);  // not editing
}

TEST(DataSet, EventsFireInOrder) {
  TClientDataSet cd;
  MakeTable(cd);
  std::vector<std::string> log;
  // Runs inside Append, so the default of 7 is in place before the caller sets anything.
  cd.OnNewRecord = [&](TDataSet& d) {
    log.push_back("new");
    d.FieldByName("Qty").SetAsInteger(7);
  };
  cd.BeforePost = [&](TDataSet&) { log.push_back("beforePost"); };
  cd.AfterPost = [&](TDataSet&) { log.push_back("afterPost"); };
  cd.BeforeDelete = [&](TDataSet&) { log.push_back("beforeDelete"); };
  cd.FieldByName("Name").OnChange = [&](TField& f) { log.push_back("change " + f.AsString()); };
  // The handler already reads the new value through the field. Throwing refuses it, and the field
  // goes back to what it held, which is 7 in this test.
  cd.FieldByName("Qty").OnValidate = [&](TField& f) {
    if (f.AsInteger() < 0) throw EDatabaseError("negative");
  };
  cd.Append();
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 7);
  cd.FieldByName("Name").SetAsString("x");
  EXPECT_THROW(cd.FieldByName("Qty").SetAsInteger(-1), EDatabaseError);
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 7);
  cd.Post();
  cd.Delete();
  // Qty has no OnChange handler, so neither its default nor the refused -1 appears in the log.
  EXPECT_EQ(log, (std::vector<std::string>{"new", "change x", "beforePost", "afterPost", "beforeDelete"}));
}

TEST(DataSet, DisplayFormatsAndTexts) {
  FormatSettingsGuard guard;
  // Resets the separators and date formats to their defaults, because the expected texts depend on
  // them; the guard puts the previous settings back at the end.
  FormatSettings() = TFormatSettings();
  TClientDataSet cd;
  MakeTable(cd);
  TField& price = cd.FieldByName("Price");
  // The sections are for positive, negative and zero values. 1234567.8 is rounded to whole units,
  // and -500 loses its minus sign because the second section supplies brackets.
  price.SetDisplayFormat("###,###;(###,###); -");
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1234567.8, "1,234,568"}, {-500, "(500)"}, {0, " -"}};
  for (const auto& c : cases) {
    Add(cd, "x", 1, c.v);
    EXPECT_EQ(price.DisplayText(), c.text) << c.v;
  }
  // The percent sign is plain text here: 5.25 is shown as 5.250%, not multiplied by 100.
  price.SetDisplayFormat("0.000%;(0.000%);-");
  Add(cd, "x", 1, 5.25);
  EXPECT_EQ(price.DisplayText(), "5.250%");
  EXPECT_EQ(price.Text(), "5.250%");  // no edit format: the display format
  price.SetEditFormat("0.00");
  EXPECT_EQ(price.Text(), "5.25");
  cd.Edit();
  cd.FieldByName("When").SetAsDateTime(EncodeDate(2024, 1, 31));
  cd.Post();
  cd.FieldByName("When").SetDisplayFormat("dd-mmm-yyyy");
  EXPECT_EQ(cd.FieldByName("When").DisplayText(), "31-Jan-2024");
  // AsString uses the general short date format and takes no notice of the field's display format.
  EXPECT_EQ(cd.FieldByName("When").AsString(), "31/01/2024");
  cd.FieldByName("Name").OnGetText = [](TField& f, std::string& t, bool) { t = "<" + f.AsString() + ">"; };
  EXPECT_EQ(cd.FieldByName("Name").DisplayText(), "<x>");
}

TEST(DataSet, CalculatedAndLookupFields) {
  TClientDataSet groups;
  groups.FieldDefs().Add("GroupID", TFieldType::ftString, 5);
  groups.FieldDefs().Add("GroupName", TFieldType::ftString, 20);
  groups.CreateDataSet();
  groups.AppendRecord({"G1", "First"});
  groups.AppendRecord({"G2", "Second"});

  TClientDataSet cd;
  cd.AddField<TStringField>("Name", 10);
  cd.AddField<TIntegerField>("Qty");
  cd.AddField<TFloatField>("Price");
  cd.AddField<TStringField>("GroupID", 5);
  // Three kinds of derived field: Total is worked out when a record is read, Upper is stored with
  // the record, and GroupName is fetched from the other dataset by matching GroupID.
  TField& total = cd.AddField(TFieldType::ftFloat, "Total", 0, TFieldKind::fkCalculated);
  TField& upper = cd.AddField(TFieldType::ftString, "Upper", 10, TFieldKind::fkInternalCalc);
  TField& gname = cd.AddField(TFieldType::ftString, "GroupName", 20, TFieldKind::fkLookup);
  gname.SetKeyFields("GroupID");
  gname.SetLookupDataSet(&groups);
  gname.SetLookupKeyFields("GroupID");
  gname.SetLookupResultField("GroupName");
  int calcs = 0;
  cd.OnCalcFields = [&](TDataSet& d) {
    ++calcs;
    d.FieldByName("Total").SetAsFloat(d.FieldByName("Qty").AsInteger() * d.FieldByName("Price").AsFloat());
    // The handler runs for both kinds of calculation, and this state marks the pass whose results
    // are stored, so Upper is set only then.
    if (d.State() == TDataSetState::dsInternalCalc)
      d.FieldByName("Upper").SetAsString("N-" + d.FieldByName("Name").AsString());
  };
  cd.CreateDataSet();
  cd.AppendRecord({"a", 2, 2.5, "G2"});
  // No group has the key G9, so the lookup gives null and not an error.
  cd.AppendRecord({"b", 3, 1.0, "G9"});
  cd.First();
  EXPECT_DOUBLE_EQ(total.AsFloat(), 5.0);
  EXPECT_EQ(gname.AsString(), "Second");
  cd.Next();
  EXPECT_DOUBLE_EQ(total.AsFloat(), 3.0);
  EXPECT_TRUE(gname.IsNull());
  cd.Edit();
  cd.FieldByName("Qty").SetAsInteger(4);
  EXPECT_DOUBLE_EQ(total.AsFloat(), 4.0);  // recalculated while editing
  cd.Cancel();
  cd.SetIndexFieldNames("Upper");  // stored at post, so it can order the records
  cd.Last();
  EXPECT_EQ(upper.AsString(), "N-b");
  // The cancelled edit leaves totals of 5 and 3, so one record passes. The filter has to calculate
  // Total for each record it tests.
  cd.SetFilter("Total > 4");
  cd.SetFiltered(true);
  EXPECT_EQ(cd.RecordCount(), 1);
  EXPECT_GT(calcs, 0);
}

TEST(DataSet, BookmarksSurviveReordering) {
  TClientDataSet cd;
  MakeTable(cd);
  // Qty runs from 4 down to 1, so sorting by it reverses the records and n2 moves from second to
  // third place.
  for (int i = 1; i <= 4; ++i) Add(cd, "n" + std::to_string(i), 5 - i, 0.0);
  cd.First();
  cd.Next();
  const TBookmark b = cd.GetBookmark();  // n2, Qty 3
  cd.SetIndexFieldNames("Qty");
  EXPECT_EQ(cd.FieldByName("Name").AsString(), "n2");  // the current record stays current
  cd.First();
  EXPECT_TRUE(cd.BookmarkValid(b));
  // Bookmarks compare by place in the current order, not by the order in which the records were
  // added.
  EXPECT_EQ(cd.CompareBookmarks(cd.GetBookmark(), b), -1);  // n4 (Qty 1) comes first now
  cd.GotoBookmark(b);
  EXPECT_EQ(cd.FieldByName("Name").AsString(), "n2");
  EXPECT_EQ(cd.RecNo(), 3);
  cd.Delete();
  EXPECT_FALSE(cd.BookmarkValid(b));
  EXPECT_THROW(cd.GotoBookmark(b), EDatabaseError);
}

TEST(DataSet, DisableControlsIsCounted) {
  TClientDataSet cd;
  MakeTable(cd);
  int changes = 0;
  cd.AddObserver([&](TDataSet&, TDataEvent e, const TField*) {
    if (e == TDataEvent::deDataSetChange) ++changes;
  });
  cd.DisableControls();
  // Two calls to disable need two calls to enable, and the first EnableControls below must not
  // send anything yet.
  cd.DisableControls();
  Add(cd, "a", 1, 1.0);
  cd.EnableControls();
  EXPECT_TRUE(cd.ControlsDisabled());
  EXPECT_EQ(changes, 0);
  cd.EnableControls();
  EXPECT_FALSE(cd.ControlsDisabled());
  // The changes made in between arrive as a single notice when the count returns to zero.
  EXPECT_EQ(changes, 1);
}

TEST(DataSet, ObserversAreToldOnceWhenTheDataSetIsFreed) {
  std::vector<std::string> heard;
  // Declared outside the block, like the list above, because the observers use both by reference
  // while the dataset is being destroyed.
  int firstId = 0;
  {
    TClientDataSet cd;
    MakeTable(cd);
    cd.DisableControls();  // the notice is sent all the same
    firstId = cd.AddObserver([&](TDataSet& ds, TDataEvent e, const TField*) {
      if (e != TDataEvent::deDestroying) return;
      // Looks up a field during the notice, so the notice has to go out while the fields still
      // exist.
      heard.push_back("first " + ds.FieldByName("Name").FieldName());
      ds.RemoveObserver(firstId);  // allowed from inside the notice
    });
    const int second = cd.AddObserver([&](TDataSet&, TDataEvent e, const TField*) {
      if (e == TDataEvent::deDestroying) heard.push_back("second");
    });
    cd.AddObserver([&](TDataSet& ds, TDataEvent e, const TField*) {
      if (e != TDataEvent::deDestroying) return;
      heard.push_back("third");
      // Removing entries while the notice is being sent must not skip or repeat an observer, so
      // the sender cannot rely on an unchanged list.
      ds.RemoveObserver(second);  // another one, already told
    });
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"first Name", "second", "third"}));
}

TEST(DataSet, ManyRowsStayFast) {
  TClientDataSet cd;
  MakeTable(cd);
  cd.SetIndexFieldNames("Qty");
  cd.DisableControls();
  // 7919 has no factor in common with 20000, so the products modulo 20000 give each Qty from 0 to
  // 19999 once, in scattered order. Each Post therefore inserts somewhere inside the sorted index.
  for (int i = 0; i < 20000; ++i) Add(cd, "n", (i * 7919) % 20000, i * 0.5);
  cd.EnableControls();
  EXPECT_EQ(cd.RecordCount(), 20000);
  cd.First();
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 0);
  EXPECT_TRUE(cd.Locate("Qty", 19999));
  cd.SetFilter("Qty >= 10000 and Qty < 10010");
  cd.SetFiltered(true);
  EXPECT_EQ(cd.RecordCount(), 10);

  TClientDataSet natural;
  MakeTable(natural);
  for (int i = 0; i < 20000; ++i) Add(natural, "n", i, 0.0);
  // Editing while walking in natural order: Post has to leave the cursor on the same record, or
  // Next would skip or repeat some.
  for (natural.First(); !natural.Eof(); natural.Next()) {
    natural.Edit();
    natural.FieldByName("Price").SetAsFloat(1.0);
    natural.Post();
  }
  // Deleting the last record makes the one before it current, so the loop removes from the end and
  // leaves Qty 0 to 9.
  natural.Last();
  while (natural.RecordCount() > 10) natural.Delete();
  EXPECT_EQ(natural.FieldByName("Qty").AsInteger(), 9);
}

// Both ends of the range are accepted, and one step beyond is refused. The values are held as long
// long so that 2147483648 reaches the field without being cut first.
TEST(DataSet, IntegerFieldsRefuseValuesOutsideTheirRange) {
  struct Case {
    const char* name;
    TFieldType type;
    long long value;
    const char* error;  // "" when accepted
  } cases[] = {
      {"smallint top", TFieldType::ftSmallint, 32767, ""},
      {"smallint bottom", TFieldType::ftSmallint, -32768, ""},
      {"smallint above", TFieldType::ftSmallint, 32768,
       "32768 is not a valid value for field 'N'. The allowed range is -32768 to 32767"},
      {"smallint below", TFieldType::ftSmallint, -32769,
       "-32769 is not a valid value for field 'N'. The allowed range is -32768 to 32767"},
      {"integer above", TFieldType::ftInteger, 2147483648LL,
       "2147483648 is not a valid value for field 'N'. The allowed range is -2147483648 to 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TClientDataSet cd;
    cd.FieldDefs().Add("N", c.type);
    cd.CreateDataSet();
    cd.Append();
    if (*c.error == '\0') {
      cd.FieldByName("N").SetAsLargeInt(c.value);
      EXPECT_EQ(cd.FieldByName("N").AsLargeInt(), c.value);
      continue;
    }
    try {
      cd.FieldByName("N").SetAsLargeInt(c.value);
      FAIL() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_THROW(cd.FieldByName("N").SetAsString(std::to_string(c.value)), Exception) << "typed text too";
    // Neither refused attempt may leave anything behind, so the field is still null as Append made
    // it.
    EXPECT_TRUE(cd.FieldByName("N").IsNull());
  }
}

TEST(DataSet, TextFromOutsideBecomesValidUtf8) {
  TClientDataSet cd;
  MakeTable(cd);
  // 0xA3 and 0xE9 cannot stand alone in UTF-8, so the text is read as Windows-1252 and each of
  // them becomes two bytes.
  Add(cd, std::string("\xA3") + "9 caf\xE9", 1, 1.0);  // Windows-1252
  EXPECT_EQ(cd.FieldByName("Name").AsString(),
            "\xC2\xA3"
            "9 caf\xC3\xA9");
  // Text that is already valid UTF-8 must pass unchanged; converting it again would turn the pound
  // sign into two characters.
  Add(cd,
      "\xC2\xA3"
      "9",
      1, 1.0);  // already UTF-8
  EXPECT_EQ(cd.FieldByName("Name").AsString(),
            "\xC2\xA3"
            "9");
}
