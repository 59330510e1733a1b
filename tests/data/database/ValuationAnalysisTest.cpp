// Totals of summary rows by group for the database window's charts and pivot.
#include <gtest/gtest.h>

#include "data/database/ValuationAnalysis.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

// Runs the grouping and pivot functions over a small in-memory dataset whose totals can be added
// up by hand. The fixture builds five rows with mixed case, a blank group and a null value, and
// each test gets them afresh. The tests then check sums, the order of keys, the effect of a filter
// and the nesting of levels.
class ValuationAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    FRows.AddField(TFieldType::ftString, "ReportGroupID", 50);
    FRows.AddField(TFieldType::ftString, "AnalysisGroup1", 30);
    FRows.AddField(TFieldType::ftFloat, "Rent");
    FRows.AddField(TFieldType::ftFloat, "NetValue");
    FRows.CreateDataSet();
    Row("Year End", "Offices", 100, 1000);
    Row("Q1", "Retail", 40, 500);
    Row("year end", "Retail", 60, 700);  // the same group in other case
    Row("Year End", "", 5, 0);
    Row("Q1", "Offices", 0, 0);
    // Post leaves the last appended row current, so this edits the Q1 Offices row.
    FRows.Edit();
    FRows.FieldByName("NetValue").Clear();  // a null value counts as 0
    FRows.Post();
  }
  void Row(const char* AGroup, const char* AAnalysis, double ARent, double AValue) {
    FRows.Append();
    FRows.FieldByName("ReportGroupID").SetAsString(AGroup);
    FRows.FieldByName("AnalysisGroup1").SetAsString(AAnalysis);
    FRows.FieldByName("Rent").SetAsFloat(ARent);
    FRows.FieldByName("NetValue").SetAsFloat(AValue);
    FRows.Post();
  }
  TClientDataSet FRows;
};

TEST_F(ValuationAnalysis, GroupsSumTheirRowsInOrderOfTheirKeysWithoutCase) {
  // Moves off the last row, so that the check of RecNo at the end can tell whether the position
  // was restored.
  FRows.SetRecNo(2);
  const std::vector<TGroupTotal> groups = GroupTotals(FRows, "ReportGroupID", {"NetValue", "Rent"});
  ASSERT_EQ(2u, groups.size());
  EXPECT_EQ("Q1", groups[0].Key);
  EXPECT_EQ((std::vector<double>{500, 40}), groups[0].Sums);
  EXPECT_EQ("Year End", groups[1].Key) << "the first spelling met names the group";
  // Rows 1, 3 and 4: 1000 + 700 + 0 for the value and 100 + 60 + 5 for the rent.
  EXPECT_EQ((std::vector<double>{1700, 165}), groups[1].Sums);
  EXPECT_EQ(2, FRows.RecNo()) << "the caller's current row stays";
}

TEST_F(ValuationAnalysis, AFilteredDataSetGivesTheTotalsOfItsVisibleRows) {
  FRows.SetFilter("AnalysisGroup1 = 'Retail'");
  FRows.SetFiltered(true);
  const std::vector<TGroupTotal> groups = GroupTotals(FRows, "ReportGroupID", {"Rent"});
  // Both groups still have a Retail row, with rents of 40 and 60; the other three rows must add
  // nothing.
  ASSERT_EQ(2u, groups.size());
  EXPECT_EQ(40, groups[0].Sums[0]);
  EXPECT_EQ(60, groups[1].Sums[0]);
}

TEST_F(ValuationAnalysis, ThePivotNestsGroupsWithTotalsAtEveryLevel) {
  const TPivotNode root = PivotTotals(FRows, {"ReportGroupID", "AnalysisGroup1"}, {"Rent", "NetValue"});
  // The sums follow the order of the field names asked for, here Rent before NetValue.
  EXPECT_EQ((std::vector<double>{205, 2200}), root.Sums) << "grand totals";
  ASSERT_EQ(2u, root.Children.size());
  const TPivotNode& yearEnd = root.Children[1];
  ASSERT_EQ(3u, yearEnd.Children.size());
  EXPECT_EQ("", yearEnd.Children[0].Key) << "a blank group sorts first";
  EXPECT_EQ("Offices", yearEnd.Children[1].Key);
  // Retail comes last, after the blank group and Offices, and holds the single "year end" row.
  EXPECT_EQ((std::vector<double>{60, 700}), yearEnd.Children[2].Sums);
  // Two grouping fields give two levels below the root, so the nodes of the second are leaves.
  EXPECT_TRUE(yearEnd.Children[2].Children.empty());
}

}  // namespace
