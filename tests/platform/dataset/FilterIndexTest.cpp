/*
 * Checks filtering, index order, ranges, Locate, Lookup and aggregates on an in-memory
 * TClientDataSet. Most tests fill a fresh dataset through MakeUnits, switch a feature on and check
 * which rows stay visible and in what order, often through Names, which joins the unit names in
 * cursor order. The expected strings follow the order in which MakeUnits appends its rows unless
 * an index is current. Names leaves the cursor at the end, so a test that then reads or edits a
 * record has to position it again.
 */
#include "platform/FormatSettings.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

#include <gtest/gtest.h>

namespace {

// Eight units: Name, Cat, Rent (null for the vacant one), Start (date), Vacant
void MakeUnits(TClientDataSet& cd) {
  cd.FieldDefs().Add("Name", TFieldType::ftString, 30);
  cd.FieldDefs().Add("Cat", TFieldType::ftString, 10);
  cd.FieldDefs().Add("Rent", TFieldType::ftFloat);
  cd.FieldDefs().Add("Start", TFieldType::ftDateTime);
  cd.FieldDefs().Add("Vacant", TFieldType::ftBoolean);
  cd.CreateDataSet();
  struct R {
    const char* name;
    const char* cat;
    double rent;
    int y, m, d;
    bool vacant;
  };
  const R rows[] = {
      {"Unit 1", "Retail", 100, 2020, 1, 15, false}, {"O'Brien's Shop", "Retail", 250, 2021, 6, 1, false},
      {"Unit 3", "Office", 300, 2019, 3, 31, false}, {"Vacant Unit", "Office", -1, 2022, 12, 31, true},
      {"unit 5", "office", 50, 2023, 2, 28, false},  {"Yard", "Industrial", 75, 2018, 7, 4, false},
      {"Shed", "Industrial", 0, 2024, 1, 1, false},  {"Unit 8", "Retail", 125, 2020, 1, 16, false},
  };
  for (const R& r : rows) {
    cd.Append();
    cd.FieldByName("Name").SetAsString(r.name);
    cd.FieldByName("Cat").SetAsString(r.cat);
    // A negative rent is the marker for "no value": the field is left unassigned and stays null.
    // Shed's 0 passes the test and is stored as a real zero, so the filters can tell null from
    // zero.
    if (r.rent >= 0) cd.FieldByName("Rent").SetAsFloat(r.rent);
    cd.FieldByName("Start").SetAsDateTime(EncodeDate(r.y, r.m, r.d));
    cd.FieldByName("Vacant").SetAsBoolean(r.vacant);
    cd.Post();
  }
}

// Walks the view from First to Eof, so filter, range and index all shape the result. An empty view
// gives an empty string.
std::string Names(TClientDataSet& cd) {
  std::string s;
  for (cd.First(); !cd.Eof(); cd.Next()) s += (s.empty() ? "" : "|") + cd.FieldByName("Name").AsString();
  return s;
}

}  // namespace

TEST(Filter, ExpressionsSelectTheExpectedRows) {
  FormatSettingsGuard guard;
  // Date literals such as '31/12/2022' are read as text, so the test starts from default settings
  // and not from whatever was set before it.
  FormatSettings() = TFormatSettings();
  // ci switches on foCaseInsensitive, and expected is the output of Names. For example, "Rent <> 0
  // and Rent <> null" drops Shed (0) and Vacant Unit (null) and keeps the other six. The Start
  // case has inclusive bounds: Unit 8 starts on 16 January 2020 and stays, Unit 1 starts a day
  // earlier and goes, and Vacant Unit matches the upper bound exactly.
  struct Case {
    const char* filter;
    bool ci;
    const char* expected;
  } cases[] = {
      {"Name = 'O''Brien''s Shop'", false, "O'Brien's Shop"},  // doubled quote
      {"Rent IS NULL", false, "Vacant Unit"},
      {"Rent = null", false, "Vacant Unit"},
      {"Rent <> 0 and Rent <> null", false, "Unit 1|O'Brien's Shop|Unit 3|unit 5|Yard|Unit 8"},
      {"Rent IS NOT NULL AND Rent >= 125 AND Rent <= 300", false, "O'Brien's Shop|Unit 3|Unit 8"},
      {"Name LIKE 'Unit _'", false, "Unit 1|Unit 3|Unit 8"},
      {"Name LIKE 'unit%'", true, "Unit 1|Unit 3|unit 5|Unit 8"},
      {"NOT(Name LIKE '%Unit%')", false, "O'Brien's Shop|unit 5|Yard|Shed"},
      {"Cat = 'office'", true, "Unit 3|Vacant Unit|unit 5"},
      {"Cat = 'office'", false, "unit 5"},
      {"(Cat = 'Retail' OR Cat = 'Industrial') AND NOT Rent > 100", false, "Unit 1|Yard|Shed"},
      {"Start >= '16-Jan-2020' AND Start <= '31/12/2022'", false, "O'Brien's Shop|Vacant Unit|Unit 8"},
      {"Vacant = True", false, "Vacant Unit"},
      {"Vacant <> 'True'", false, "Unit 1|O'Brien's Shop|Unit 3|unit 5|Yard|Shed|Unit 8"},
      {"Name = 'Unit*'", false, "Unit 1|Unit 3|Unit 8"},
      {"Rent * 2 > 400", false, "O'Brien's Shop|Unit 3"},
      // blank values match no comparison unless asked for
      {"Rent <> 100", false, "O'Brien's Shop|Unit 3|unit 5|Yard|Shed|Unit 8"},
      {"Rent < 60", false, "unit 5|Shed"},
      {"Rent = BLANK", false, "Vacant Unit"},
      {"Rent = BLANK OR Rent = 0", false, "Vacant Unit|Shed"},
      {"Name LIKE '%n%t%8'", false, "Unit 8"},
      {"Name LIKE '%U%n%i%t%'", false, "Unit 1|Unit 3|Vacant Unit|Unit 8"},
      {"Name LIKE '_ard'", false, "Yard"},
  };
  for (const Case& c : cases) {
    // A new dataset for each case keeps the options and filter of one case out of the next.
    TClientDataSet cd;
    MakeUnits(cd);
    cd.SetFilterOptions(c.ci ? TFilterOptions{TFilterOption::foCaseInsensitive} : TFilterOptions{});
    cd.SetFilter(c.filter);
    cd.SetFiltered(true);
    EXPECT_EQ(Names(cd), c.expected) << c.filter;
  }
}

// Filter text is only checked when filtering starts. Both SetFilter calls with bad text stand
// outside EXPECT_THROW, so storing the text must not raise, not even after a failed activation.
TEST(Filter, BadTextRaisesWhenFilteringStarts) {
  TClientDataSet cd;
  MakeUnits(cd);
  // The string literal is never closed; the next text parses but names a field that does not
  // exist.
  cd.SetFilter("Name = 'open");
  EXPECT_THROW(cd.SetFiltered(true), EDatabaseError);
  cd.SetFilter("Nope = 1");
  EXPECT_THROW(cd.SetFiltered(true), EDatabaseError);
  // An empty filter that is switched on lets all eight rows through.
  cd.SetFilter("");
  cd.SetFiltered(true);
  EXPECT_EQ(cd.RecordCount(), 8);
}

// Backtracking matchers take seconds on this; the answer is no match.
TEST(Filter, LikeWithManyPercentSignsOnALongValue) {
  TClientDataSet cd;
  cd.FieldDefs().Add("S", TFieldType::ftString, 200);
  cd.CreateDataSet();
  cd.AppendRecord({std::string(120, 'a')});
  cd.AppendRecord({std::string(119, 'a') + "b"});
  // The first value has no 'b' and must be rejected; the second ends in one and must match.
  cd.SetFilter("S LIKE '%a%a%a%a%a%a%a%a%a%a%b'");
  cd.SetFiltered(true);
  // ASSERT ends the test if the row is missing, because back() on an empty string is undefined.
  ASSERT_EQ(cd.RecordCount(), 1);
  EXPECT_EQ(cd.FieldByName("S").AsString().back(), 'b');
}

TEST(Filter, DatesAndHoursWithLongDigitRunsRaiseTheDatasetError) {
  // The long digit run stands in turn for the year, the hour and the middle part of the date. It
  // does not fit a signed 64-bit integer, so a failed number conversion has to surface as
  // EDatabaseError and not as some other exception.
  const char* filters[] = {
      "Start > '99999999999999999999-01-01'",
      "Start > '01/01/2020 99999999999999999999:00'",
      "Start > '1/99999999999999999999/2020'",
  };
  for (const char* f : filters) {
    TClientDataSet cd;
    MakeUnits(cd);
    cd.SetFilter(f);
    EXPECT_THROW(cd.SetFiltered(true), EDatabaseError) << f;
  }
}

TEST(Filter, DeeplyNestedTextRaisesTheDatasetError) {
  TClientDataSet cd;
  MakeUnits(cd);
  // The parentheses balance, so depth alone is the reason to refuse the text. A parser that
  // recurses once per level without a limit could exhaust the stack here.
  cd.SetFilter(std::string(100000, '(') + "Rent > 1" + std::string(100000, ')'));
  EXPECT_THROW(cd.SetFiltered(true), EDatabaseError);
}

TEST(Filter, OnFilterRecordAndPostedRecordsLeavingTheFilter) {
  TClientDataSet cd;
  MakeUnits(cd);
  // No filter text is set, so the callback alone decides. It reads the record under test through
  // its dataset argument.
  cd.OnFilterRecord = [](TDataSet& d, bool& accept) { accept = d.FieldByName("Cat").AsString() == "Retail"; };
  cd.SetFiltered(true);
  EXPECT_EQ(Names(cd), "Unit 1|O'Brien's Shop|Unit 8");
  cd.First();
  cd.Edit();
  cd.FieldByName("Cat").SetAsString("Office");
  // The posted record no longer satisfies the callback, so it leaves the view at once and the
  // cursor lands on the next accepted record.
  cd.Post();
  EXPECT_EQ(cd.RecordCount(), 2);
  EXPECT_EQ(cd.FieldByName("Name").AsString(), "O'Brien's Shop");
}

TEST(Index, DescendingFieldAndCaseInsensitiveIndex) {
  TClientDataSet cd;
  MakeUnits(cd);
  // Rent sorts descending and Cat ignores case, which puts "office" among the "Office" rows: 300,
  // 50, then null. Null ranks below every number, so it comes last in descending order and first
  // in the ascending index further down.
  cd.AddIndex("CatRentIdx", "Cat;Rent", {}, "Rent", "Cat");
  cd.SetIndexName("CatRentIdx");
  EXPECT_EQ(Names(cd), "Yard|Shed|Unit 3|unit 5|Vacant Unit|O'Brien's Shop|Unit 8|Unit 1");
  // No case option is given, yet "unit 5" is expected between "Unit 8" and "Unit 3". Plain byte
  // order would put the lower-case name first in a descending list.
  cd.AddIndex("NameDesc", "Name", {TIndexOption::ixDescending});
  cd.SetIndexName("NameDesc");
  EXPECT_EQ(Names(cd), "Yard|Vacant Unit|Unit 8|unit 5|Unit 3|Unit 1|Shed|O'Brien's Shop");
  cd.SetIndexFieldNames("Rent");  // nulls first
  cd.First();
  EXPECT_EQ(cd.FieldByName("Name").AsString(), "Vacant Unit");
  // a new record goes to its place in the order
  cd.Append();
  cd.FieldByName("Name").SetAsString("New");
  cd.FieldByName("Rent").SetAsFloat(60);
  cd.Post();
  // RecNo counts from 1, and the cursor follows the new record to its sorted place.
  EXPECT_EQ(cd.RecNo(), 4);  // null, 0, 50, 60
  EXPECT_THROW(cd.SetIndexName("Missing"), EDatabaseError);
}

TEST(Index, RangeOnIndexFields) {
  TClientDataSet cd;
  MakeUnits(cd);
  cd.SetIndexFieldNames("Cat;Name");
  // One value against a two-field index bounds the leading field only. Both ends are inclusive,
  // and Name still orders the rows inside the range.
  cd.SetRange({"Retail"}, {"Retail"});
  EXPECT_EQ(Names(cd), "O'Brien's Shop|Unit 1|Unit 8");
  cd.CancelRange();
  EXPECT_EQ(cd.RecordCount(), 8);
  // A range that matches nothing gives an empty view, not an error.
  cd.SetRange({"Nothing"}, {"Nothing"});
  EXPECT_EQ(cd.RecordCount(), 0);
}

TEST(Locate, OptionsAndSeveralFields) {
  TClientDataSet cd;
  MakeUnits(cd);
  struct Case {
    const char* fields;
    TVariantArray values;
    TLocateOptions opts;
    const char* found;
  } cases[] = {
      {"Name", {"Unit 3"}, {}, "Unit 3"},
      {"Name", {"unit 3"}, {}, nullptr},
      {"Name", {"unit 3"}, {TLocateOption::loCaseInsensitive}, "Unit 3"},
      {"Name", {"O'Bri"}, {TLocateOption::loPartialKey}, "O'Brien's Shop"},
      {"Name", {"o'bri"}, {TLocateOption::loPartialKey, TLocateOption::loCaseInsensitive}, "O'Brien's Shop"},
      {"Cat;Rent", {"Retail", 125}, {}, "Unit 8"},
      {"cat;RENT", {"office", 50.0}, {}, "unit 5"},
      {"Cat;Rent", {"Office", TVariant()}, {}, "Vacant Unit"},
      {"Rent", {"abc"}, {}, nullptr},
  };
  for (const Case& c : cases) {
    // Each search starts on record 2, so a miss can be told from a jump to the first record. The
    // "O'Bri" cases expect record 2 itself, so the search has to include the current record.
    cd.First();
    cd.Next();
    const bool ok = cd.Locate(c.fields, c.values, c.opts);
    EXPECT_EQ(ok, c.found != nullptr) << c.fields;
    if (c.found) {
      EXPECT_EQ(cd.FieldByName("Name").AsString(), c.found) << c.fields;
    } else {
      EXPECT_EQ(cd.RecNo(), 2) << "a failed locate leaves the cursor";
    }
  }
  const int before = cd.RecNo();
  // Lookup returns the value of the result field and must leave the cursor where it was.
  EXPECT_EQ(cd.Lookup("Cat;Rent", TVariantArray{"Industrial", 0}, "Name").AsString(), "Shed");
  EXPECT_TRUE(cd.Lookup("Name", "Nobody", "Rent").IsNull());
  EXPECT_EQ(cd.RecNo(), before);
}

TEST(Aggregate, WholeDatasetAndGroupLevels) {
  TClientDataSet cd;
  cd.AddField<TStringField>("Quarter", 10);
  cd.AddField<TStringField>("EventType", 10);
  cd.AddField<TFloatField>("Rent");
  auto& perQtrType = cd.AddField<TAggregateField>("SumPerQtrType");
  perQtrType.SetExpression("Sum(Rent)");
  perQtrType.SetIndexName("QuarterIdx");
  // Level 2 sums over equal Quarter and EventType, level 1 over Quarter alone. An aggregate
  // without a grouping level, such as CountAll, covers the whole view.
  perQtrType.SetGroupingLevel(2);
  perQtrType.SetActive(true);
  auto& perQtr = cd.AddField<TAggregateField>("SumPerQtr");
  perQtr.SetExpression("sum(Rent)");
  perQtr.SetIndexName("QuarterIdx");
  perQtr.SetGroupingLevel(1);
  perQtr.SetActive(true);
  perQtr.SetDisplayFormat("#,##0");
  auto& count = cd.AddField<TAggregateField>("CountAll");
  count.SetExpression("Count(*)");
  count.SetActive(true);
  TAggregate& avg = cd.Aggregates().Add();
  avg.SetAggregateName("AvgRent");
  avg.SetExpression("Avg(Rent)");
  avg.SetActive(true);
  cd.AddIndex("QuarterIdx", "Quarter;EventType", {}, "", "", 2);
  cd.CreateDataSet();
  cd.SetIndexName("QuarterIdx");
  const struct {
    const char* q;
    const char* t;
    double rent;
  } rows[] = {
      {"2024 - Q1", "Review", 1000}, {"2024 - Q1", "Expiry", 500}, {"2024 - Q1", "Review", 1500},
      {"2024 - Q2", "Break", 250},   {"2024 - Q2", "Break", 750},
  };
  for (const auto& r : rows) cd.AppendRecord({r.q, r.t, r.rent});
  EXPECT_TRUE(count.IsNull()) << "aggregates are off until switched on";
  cd.SetAggregatesActive(true);
  // In index order the rents are 500, 1000, 1500, 250, 750. Q1 Review gives 1000 + 1500 = 2500,
  // the whole of Q1 gives 3000, and the average is 4000 / 5 = 800.
  cd.First();  // 2024 - Q1 Expiry
  EXPECT_DOUBLE_EQ(perQtrType.AsFloat(), 500);
  EXPECT_EQ(perQtr.DisplayText(), "3,000");
  cd.Next();  // Q1 Review
  EXPECT_DOUBLE_EQ(perQtrType.AsFloat(), 2500);
  cd.Last();
  EXPECT_DOUBLE_EQ(perQtrType.AsFloat(), 1000);
  // AsString ignores the display format that DisplayText applied above.
  EXPECT_EQ(perQtr.AsString(), "1000");
  EXPECT_EQ(count.AsInteger(), 5);
  EXPECT_DOUBLE_EQ(avg.Value().AsFloat(), 800);
  cd.Edit();
  // The cursor is on the last row, 750, so the Q2 sum becomes 250 + 1750 = 2000.
  cd.FieldByName("Rent").SetAsFloat(1750);
  cd.Post();
  EXPECT_DOUBLE_EQ(perQtr.AsFloat(), 2000);
  cd.SetIndexFieldNames("Rent");
  EXPECT_TRUE(perQtr.IsNull()) << "the grouping index is not the current one";
  EXPECT_EQ(count.AsInteger(), 5);
  // Aggregates follow the filter: 1000, 1500 and 1750 remain.
  cd.SetFilter("Rent > 600");
  cd.SetFiltered(true);
  EXPECT_EQ(count.AsInteger(), 3);
}
