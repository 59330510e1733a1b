/*
 * Builds sensitivity tables from a small two-estate file and checks the numbers, the display grid
 * and the graph points made from them. In the DCF and traditional tests the data module is first
 * given a manager and a holding, then a build fills the results table, and the display and graph
 * are derived from those results, so the build has to come first. The hardcore tests instead pass
 * the holding to the constructor and add rows for a settings set directly. Rates go in as
 * fractions and are read back as per cents, so 0.0025 is a quarter of a point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "model/sensitivity/ORUSensitivitySeries.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "tests/model/sensitivity/SensitivityTestSupport.h"

using kestro_test::SensitivityFile;
using kestro_test::TreeText;

namespace {

// Stands in for a chart line and keeps what the graph builder sends it, value first and label
// second. Active shows whether the builder chose this series.
class LineRecorder : public TSensitivityLineSeries {
 public:
  void SetActive(bool AActive) override { Active = AActive; }
  void Clear() override { Points.clear(); }
  void Add(double AValue, const std::string& ALabel) override { Points.emplace_back(AValue, ALabel); }
  bool Active = false;
  std::vector<std::pair<double, std::string>> Points;
};

// The counterpart for two varied inputs: x carries the first input and z the second.
class SurfaceRecorder : public TSensitivitySurfaceSeries {
 public:
  struct Point {
    double x, y, z;
  };
  void SetActive(bool AActive) override { Active = AActive; }
  void Clear() override { Points.clear(); }
  void AddXYZ(double AX, double AY, double AZ) override { Points.push_back({AX, AY, AZ}); }
  bool Active = false;
  std::vector<Point> Points;
};

// The rate is written to the settings set a unit refers to, not to the unit itself, so any other
// unit using the same set changes with it.
void SetDiscountRate(TORUHoldingObject* AHolding, double ARate) {
  for (int i = 0; i < AHolding->GetNumberOfTenancies(); ++i)
    AHolding->GetTenancy(i)->TenValSets()->SetDiscountRate(ARate);
}

// Values come back in table order. The walk moves the table's own cursor and leaves it at the end,
// so callers go back with First() before they read single fields.
std::vector<double> Column(TClientDataSet& ATable, const std::string& AField) {
  std::vector<double> values;
  for (ATable.First(); !ATable.Eof(); ATable.Next()) values.push_back(ATable.FieldByName(AField).AsFloat());
  return values;
}

void ExpectSeries(const std::vector<double>& AFound, const std::vector<double>& AExpected,
                  const char* AWhat) {
  // A length mismatch must stop here, or the loop would index past the shorter list. ASSERT leaves
  // only this helper, so the calling test carries on after the failure.
  ASSERT_EQ(AFound.size(), AExpected.size()) << AWhat;
  for (size_t i = 0; i < AFound.size(); ++i)
    EXPECT_NEAR(AFound[i], AExpected[i], 1e-9) << AWhat << " row " << i;
}

}  // namespace

// Five runs around a discount rate of 8% by a quarter of a per cent.
TEST(SensitivityDCF, OneFieldTableAroundTheCurrentRate) {
  SensitivityFile f;
  SetDiscountRate(f.estate2, 0.08);
  // Taken after the rate is set, so the 8% is part of the text compared at the end.
  const std::string treeBefore = TreeText(f.manager.get());
  TSensitivityDM dm;
  dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), f.estate2);
  TORUProgressBarDisplay bar;
  dm.BuildDCFSensitivity1Field(dcf_sen_DiscountRate, 0.0025, 2, &bar);

  TClientDataSet& results = dm.cdsDCFResults;
  ASSERT_EQ(results.RecordCount(), 5);
  ExpectSeries(Column(results, "FieldValue"), {7.5, 7.75, 8, 8.25, 8.5}, "FieldValue");
  results.First();
  EXPECT_EQ(results.FieldByName("FieldName").AsString(), "Discount Rate");
  const std::vector<double> net = Column(results, "DCFValueWithPurchCosts");
  const std::vector<double> gross = Column(results, "DCFValueWithoutPurchCosts");
  for (size_t i = 0; i < net.size(); ++i) {
    EXPECT_GT(net[i], 0) << "row " << i;
    EXPECT_NEAR(gross[i], net[i], 1e-6) << "no purchase costs, row " << i;
    if (i > 0) {
      EXPECT_LT(net[i], net[i - 1]) << "a higher rate values lower, row " << i;
    }
  }
  // The index of the unchanged run counts from 1: two runs below it put the current rate third of
  // five.
  EXPECT_EQ(dm.DCFField1OrriginalIndex, 3);
  EXPECT_EQ(bar.MaxValue - bar.MinValue, 5) << "one step per run";
  EXPECT_EQ(bar.Position() - bar.MinValue, 5);
  EXPECT_FALSE(bar.Showing());

  dm.CreateDCFSensitivityDisplay(srtNetValue);
  TClientDataSet& display = dm.cdsDCFDisplay;
  // The display turns the results on their side: the five runs become columns Field0 to Field4 of
  // a single row, which with ID and Value makes seven fields.
  ASSERT_EQ(display.RecordCount(), 1);
  ASSERT_EQ(display.FieldCount(), 7);
  display.First();
  EXPECT_EQ(display.FieldByName("ID").AsString(), "1");
  EXPECT_FALSE(display.FieldByName("ID").Visible());
  EXPECT_EQ(display.FieldByName("Value").AsString(), "Discount Rate");
  const char* labels[] = {"7.5%", "7.75%", "8%", "8.25%", "8.5%"};
  for (int k = 0; k < 5; ++k) {
    TField& column = display.FieldByName("Field" + std::to_string(k));
    EXPECT_EQ(column.DisplayLabel(), labels[k]);
    EXPECT_DOUBLE_EQ(column.AsFloat(), net[static_cast<size_t>(k)]);
  }

  LineRecorder line;
  SurfaceRecorder surface;
  dm.CreateDCFSensitivityGraph(&line, &surface, srtNetValue);
  EXPECT_TRUE(line.Active);
  EXPECT_FALSE(surface.Active);
  ASSERT_EQ(line.Points.size(), 5u);
  // The middle point is the unchanged run: two steps below it take indexes 0 and 1.
  EXPECT_EQ(line.Points[2].second, "8%");
  EXPECT_DOUBLE_EQ(line.Points[2].first, net[2]);

  // The caller's tree is untouched and the copy's rate is back at 8%.
  EXPECT_EQ(TreeText(f.manager.get()), treeBefore);
  // Estates are indexed from 0, so this is the copy's counterpart of estate2, the one that was
  // varied.
  TORUEstate* copied = dm.PortfolioManager()->GetEstate(1);
  ASSERT_NE(copied, nullptr);
  EXPECT_DOUBLE_EQ(copied->GetTenancy(0)->TenValSets()->DiscountRate(), 0.08);
}

// Units whose settings differ in the varied rate show the offset instead.
TEST(SensitivityDCF, DifferingRatesShowTheOffset) {
  SensitivityFile f;
  TORUTenancy* second = SensitivityFile::AddUnit(f.estate1, "Unit 1b");
  TORUTenancyValuationSettings* own =
      f.manager->ValuationSettingsManager()->TenancyValuationSettingsList()->AddNewTenValSet();
  second->SetTenancyValuationSettingsID(own->ORUID());
  // If the ID did not lead to the new set, the rates below would change a set this unit does not
  // use and the two units would still agree.
  ASSERT_EQ(second->TenValSets(), own);
  // The first unit stays at 10%, so there is no single current rate to step from. The field values
  // are then the steps themselves: two steps of 0.25 points below give -0.5, and the unchanged run
  // is 0.
  own->SetDiscountRate(0.09);
  own->SetExitCapRate(0.1);
  TSensitivityDM dm;
  dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), f.estate1);
  dm.BuildDCFSensitivity1Field(dcf_sen_DiscountRate, 0.0025, 2, nullptr);
  ExpectSeries(Column(dm.cdsDCFResults, "FieldValue"), {-0.5, -0.25, 0, 0.25, 0.5}, "FieldValue");
}

// The unchanged run of the standard unit (every rate 10%, 12-monthly in
// arrears) is the regression suite's 100,000.
TEST(SensitivityDCF, TheUnchangedRunIsTheStandardValue) {
  SensitivityFile f;
  TSensitivityDM dm;
  dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), f.estate1);
  dm.BuildDCFSensitivity1Field(dcf_sen_DiscountRate, 0.01, 1, nullptr);
  const std::vector<double> net = Column(dm.cdsDCFResults, "DCFValueWithPurchCosts");
  ASSERT_EQ(net.size(), 3u);
  // Three runs at 9%, 10% and 11% put the unchanged one at index 1. Rounding to a whole number
  // lets the solved value differ from 100,000 by a fraction.
  EXPECT_EQ(std::nearbyint(net[1]), 100000) << "found " << net[1];

  dm.BuildDCFSensitivity1Field(dcf_sen_DiscountRate, 0.01, 0, nullptr);
  ASSERT_EQ(dm.cdsDCFResults.RecordCount(), 1) << "no results either side: the unchanged run only";
  EXPECT_EQ(dm.DCFField1OrriginalIndex, 1);
  EXPECT_NEAR(Column(dm.cdsDCFResults, "FieldValue")[0], 10, 1e-9);
}

// Nine runs ordered by the second input, then the first.
TEST(SensitivityDCF, TwoFieldTableIsOrderedByTheSecondInput) {
  SensitivityFile f;
  TSensitivityDM dm;
  dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), f.estate1);
  TORUProgressBarDisplay bar;
  // One step either side of each input gives 3 x 3 = 9 runs. The two step sizes are separate: a
  // whole point for the discount rate and half a point for the exit cap rate.
  dm.BuildDCFSensitivity2Fields(dcf_sen_DiscountRate, dcf_sen_ExitCapRate, 0.01, 0.005, 1, &bar);
  TClientDataSet& results = dm.cdsDCFResults;
  ASSERT_EQ(results.RecordCount(), 9);
  ExpectSeries(Column(results, "FieldValue"), {9, 10, 11, 9, 10, 11, 9, 10, 11}, "FieldValue");
  ExpectSeries(Column(results, "FieldValue2"), {9.5, 9.5, 9.5, 10, 10, 10, 10.5, 10.5, 10.5}, "FieldValue2");
  results.First();
  EXPECT_EQ(results.FieldByName("FieldName2").AsString(), "Exit Cap Rate");
  EXPECT_TRUE(results.FieldByName("ID").IsNull()) << "only the traditional two-field build numbers its rows";
  EXPECT_EQ(bar.MaxValue - bar.MinValue, 9);
  EXPECT_EQ(dm.DCFField1OrriginalIndex, 2);
  EXPECT_EQ(dm.DCFField2OrriginalIndex, 2);

  dm.CreateDCFSensitivityDisplay(srtEqYield);
  TClientDataSet& display = dm.cdsDCFDisplay;
  // Grid rows follow the second input and columns the first, so nine runs become three rows,
  // labelled with the exit cap rate.
  ASSERT_EQ(display.RecordCount(), 3);
  const char* ids[] = {"1", "2", "3"};
  const char* values[] = {"9.5%", "10%", "10.5%"};
  int row = 0;
  for (display.First(); !display.Eof(); display.Next(), ++row) {
    EXPECT_EQ(display.FieldByName("ID").AsString(), ids[row]);
    EXPECT_EQ(display.FieldByName("Value").AsString(), values[row]);
  }
  // The three sections format positive, negative and zero figures, with negatives in brackets.
  EXPECT_EQ(display.FieldByName("Field0").DisplayFormat(), "0.000%;(0.000%);0.000%");

  LineRecorder line;
  SurfaceRecorder surface;
  dm.CreateDCFSensitivityGraph(&line, &surface, srtNetValue);
  EXPECT_FALSE(line.Active);
  EXPECT_TRUE(surface.Active);
  ASSERT_EQ(surface.Points.size(), 9u);
  // Index 5 is the last run of the second group, 11% with an exit cap rate of 10%. Two unequal
  // numbers show that x and z have not been swapped.
  EXPECT_NEAR(surface.Points[5].x, 11, 1e-9);
  EXPECT_NEAR(surface.Points[5].z, 10, 1e-9);
}

// A rate of 0% or below marks its run invalid: no net value, and the grid
// colours that cell.
TEST(SensitivityDCF, RatesAtOrBelowZeroMarkTheirRunsInvalid) {
  SensitivityFile f;
  // Starting at 1% with a step of one point gives runs at 0%, 1% and 2%, so just the first falls
  // on the limit.
  SetDiscountRate(f.estate1, 0.01);
  TSensitivityDM dm;
  EXPECT_TRUE(dm.IsDCFResultValid(0, 0)) << "no results yet";
  dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), f.estate1);
  dm.BuildDCFSensitivity1Field(dcf_sen_DiscountRate, 0.01, 1, nullptr);
  EXPECT_FALSE(dm.IsDCFResultValid(0, 0)) << "0%";
  EXPECT_TRUE(dm.IsDCFResultValid(1, 0)) << "1%";
  // The arguments are the run and then the row, both from 0. Positions outside the grid count as
  // valid, as does an empty table, so a cell without a result is not coloured.
  EXPECT_TRUE(dm.IsDCFResultValid(3, 0)) << "past the last run";
  EXPECT_TRUE(dm.IsDCFResultValid(0, 1)) << "past the last row";
  dm.cdsDCFResults.First();
  EXPECT_EQ(dm.cdsDCFResults.FieldByName("DCFValueWithPurchCosts").AsFloat(), 0);
}

// Every traditional rate moved together shows the offset itself.
TEST(SensitivityTrad, AllRatesTogetherShowTheOffset) {
  SensitivityFile f;
  TSensitivityDM dm;
  dm.SetPortfolioManagerAndMainObjectTrad(f.manager.get(), f.estate1);
  dm.BuildTradSensitivity1Field(trad_sen_AllRates, 0.005, 1, nullptr);
  // Even with a single unit at 10% the values are offsets, not 9.5, 10 and 10.5, because this
  // choice moves several rates at once.
  ExpectSeries(Column(dm.cdsTradResults, "FieldValue"), {-0.5, 0, 0.5}, "FieldValue");
  dm.cdsTradResults.First();
  EXPECT_EQ(dm.cdsTradResults.FieldByName("FieldName").AsString(), "All Rates");
  const std::vector<double> net = Column(dm.cdsTradResults, "TradValueWithPurchCosts");
  ASSERT_EQ(net.size(), 3u);
  EXPECT_GT(net[0], net[1]) << "lower rates value higher";
  EXPECT_GT(net[1], net[2]);
  EXPECT_EQ(std::nearbyint(net[1]), 100000) << "the standard unit at 10% is worth 100,000: found " << net[1];
  EXPECT_EQ(dm.TradField1OrriginalIndex, 2);

  dm.BuildTradSensitivity2Fields(trad_sen_CapRate, trad_sen_AllRates, 0.01, 0.005, 1, nullptr);
  // The IDs run from 0 through the 3 x 3 runs, unlike the DCF two-field build, which leaves them
  // null.
  ExpectSeries(Column(dm.cdsTradResults, "ID"), {0, 1, 2, 3, 4, 5, 6, 7, 8}, "ID");
  dm.CreateTradSensitivityDisplay(srtNetValue);
  EXPECT_EQ(dm.cdsTradDisplay.RecordCount(), 3);
}

// The hardcore tables step the rate from below the start by whole steps.
TEST(SensitivityHardcore, RateTablesStepAroundTheStart) {
  SensitivityFile f;
  TSensitivityDM dm(f.estate1, f.manager.get());
  TORUHoldingObject* holding = dm.CurrentHoldingObject();
  // The set is taken from the module's current holding, so the rates written by the build are the
  // ones that holding is valued with.
  TORUTenancyValuationSettings* set = holding->GetTenancy(0)->TenValSets();
  dm.AddEntriesForTraditionalRate(holding, 0.1, 0.01, 4, set);
  // An even count cannot be centred: one step lies below the 10% start and two above, which ends
  // the table at 12%.
  ExpectSeries(Column(dm.cdTradSensitivity, "CapRate"), {9, 10, 11, 12},
               "CapRate: (4 - 1) div 2 steps below");
  const std::vector<double> gross = Column(dm.cdTradSensitivity, "GrossValue");
  ASSERT_EQ(gross.size(), 4u);
  for (size_t i = 1; i < gross.size(); ++i) {
    EXPECT_LT(gross[i], gross[i - 1]) << "row " << i;
  }
  EXPECT_DOUBLE_EQ(set->HardcoreRate(), 0.12) << "the set keeps the last rate";

  // The start rates are passed in, so the 12% left in the set by the call above does not shift
  // this table. With three steps per yield, (3 - 1) div 2 = 1 step lies below, and each cap rate
  // from 9% repeats for three values of the other yield.
  dm.AddEntriesForSplitYields(holding, 0.1, 0.12, 0.01, 3, set);
  ASSERT_EQ(dm.cdTradSensitivity.RecordCount(), 9) << "the table starts afresh";
  ExpectSeries(Column(dm.cdTradSensitivity, "CapRate"), {9, 9, 9, 10, 10, 10, 11, 11, 11}, "CapRate");
}
