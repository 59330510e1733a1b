// The figures of a valued property as stored: values, yields in percent,
// rents in currency units, per unit and per property, for each method.
#include <gtest/gtest.h>

#include <string>

#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/support/TempFolder.h"

namespace {

// Values a generated property of six units by one method, stores it in a fresh SQLite file and
// compares the stored rows with the figures the model itself gives. Each case names a method and
// says whether the valuation is flagged as zero. The expected figures are taken from the estate,
// its scenario and the scenario's cash flow records, so no amounts are written into the test. The
// property row is checked first, then the row of each unit.
struct TMethodCase {
  const char* Name;
  TValType Method;
  bool Zero;  // the valuation came out as zero
};

// Each TMethodCase runs as a test of its own, with its own world, folder and database.
class StoredFigures : public ::testing::TestWithParam<TMethodCase> {};

TEST_P(StoredFigures, AreTheValuationsOwnFigures) {
  const TMethodCase& c = GetParam();
  kestro_test::TGeneratedWorld world;
  kestro_test::TempFolder folder{"kestro_dbfig"};
  auto file = kestro_test::GenerateEstate(6);
  TORUEstate& estate = *file->GetEstate(0);
  estate.PropertyReference = "FIG-1";
  estate.SetValuationType(c.Method);
  // The cast gives both branches of the conditional the same pointer type, TORUScenario.
  TORUScenario* scenario = c.Method == vtTrad
                               ? static_cast<TORUScenario*>(estate.GetTradScenarioFromObjectsYields())
                               : estate.GetDCFScenarioFromObjectsYields();
  ASSERT_NE(nullptr, scenario);
  // The flag is set after the scenario has been fetched, so the estate keeps its last value while
  // the stored value must be 0.
  if (c.Zero) estate.SetValuationIsZero(true);
  // Declared after the folder, so it is destroyed before the folder that holds its database file.
  TdmdKestroDB db;
  db.Connect({TDBBackend::dbSQLite, "db=\"" + folder.Str() + "/k.db\""});
  db.StoreFileInDatabase(*file, {});
  TDBResult p = db.KestroConnection().Query(
      "SELECT NetValue, GrossValue, InitialYield, EquivalentYield, ReversionaryYield, Rent, ERV, Units, "
      "PropertyValuationID FROM PropertyValuations");
  // The assertion ends the test on an empty result, before Rows[0] is touched.
  ASSERT_EQ(1u, p.Rows.size());
  const auto& row = p.Rows[0];
  const bool trad = c.Method == vtTrad;
  TORUCFDataRecord* main = scenario->MainCFDataRecord();
  double net = c.Zero ? 0 : (trad ? estate.LastTradValue : estate.LastDCFValue);
  double gross = c.Zero ? 0
                        : (trad ? main->GetTraditionalValueWithoutPurchaseCosts()
                                : main->DCFValueWithoutPurchaseCosts());
  // The model holds yields as fractions and the table holds percent: 0.065 is stored as 6.5.
  double initial = c.Zero ? 0 : 100 * (trad ? estate.LastTradInitYieldValue : estate.LastInitYieldValue);
  // Asked in the zero case too: the zeros there must come from the flag, not from a property that
  // was never valued.
  EXPECT_NE(0, trad ? estate.LastTradValue : estate.LastDCFValue) << "the case needs a valued property";
  EXPECT_DOUBLE_EQ(net, row[0].AsFloat());
  EXPECT_DOUBLE_EQ(gross, row[1].AsFloat());
  EXPECT_DOUBLE_EQ(initial, row[2].AsFloat());
  // Rent and ERV have no zero branch: they are facts of the tenancies and stay when the valuation
  // is zero.
  EXPECT_DOUBLE_EQ(estate.GetTotalCurrentContractedRent(true).ToDouble(), row[5].AsFloat());
  EXPECT_DOUBLE_EQ(estate.GetTotalERV().ToDouble(), row[6].AsFloat());
  EXPECT_EQ(6, row[7].AsInteger());

  // Each unit row carries its tenancy's own record.
  TDBResult units = db.KestroConnection().Query(
      "SELECT SortIndex, NetValue, GrossValue, Rent, ValuationMethod, Yield1 FROM UnitValuations "
      "WHERE EntityType = 'Unit' ORDER BY SortIndex");
  ASSERT_EQ(6u, units.Rows.size());
  for (const auto& u : units.Rows) {
    // The sort index is the unit's place among the estate's children x 10.
    auto* t = dynamic_cast<TORUTenancy*>(estate.Child(u[0].AsInteger() / 10));
    // The cast gives null when the child at that place is not a tenancy. An index of 30, for
    // example, asks for child 3.
    ASSERT_NE(nullptr, t) << u[0].AsString();
    TORUCFDataRecord* rec = scenario->GetCFDataRecordForObject(t);
    ASSERT_NE(nullptr, rec);
    double unitNet =
        c.Zero ? 0 : (trad ? rec->GetTraditionalValueWithPurchaseCosts() : rec->DCFValueWithPurchaseCosts());
    EXPECT_DOUBLE_EQ(unitNet, u[1].AsFloat()) << u[0].AsString();
    EXPECT_DOUBLE_EQ(t->CurrentRentPA().ToDouble(), u[3].AsFloat()) << u[0].AsString();
    // Only the DCF case checks the method name and Yield1, which then holds the tenancy's discount
    // rate in percent.
    if (!trad) {
      EXPECT_EQ("DCF", u[4].AsString());
      EXPECT_DOUBLE_EQ(100 * t->TenValSets()->DiscountRate(), u[5].AsFloat());
    }
  }
}

// The lambda makes Name the last part of the test's name, so names must be unique and hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(Methods, StoredFigures,
                         ::testing::Values(TMethodCase{"Traditional", vtTrad, false},
                                           TMethodCase{"DCF", vtDCF, false},
                                           TMethodCase{"ZeroValuation", vtTrad, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
