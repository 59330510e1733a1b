/*
 * Builds 300 random units and keeps its own model of them in plain containers, then compares the
 * dataset's bands, totals, property rows, events and filters with that model. The expected figures
 * are gathered in the same loop that adds the rows, so both sides describe the same units.
 */
#include "ScheduleFixture.h"

#include <map>
#include <set>
#include <string>

namespace {

using GeneratedSchedule = ScheduleTest;

struct Unit {
  std::string property;
  double rent;
  bool vacant;
  int expiryMonths;  // 0 = no lease end
};

// Restates the banding independently of the dataset; the labels must equal the RentBand texts
// exactly. Lower limits are inclusive: 25000 gives "25k - 50k", and a vacant unit's 0 gives "0 -
// 25k".
const char* RentBandFor(double rent) {
  if (rent < 25000) return "0 - 25k";
  if (rent < 50000) return "25k - 50k";
  if (rent < 100000) return "50k - 100k";
  if (rent < 250000) return "100k - 250k";
  if (rent < 1000000) return "250k - 1m";
  return "1m +";
}

TEST_F(GeneratedSchedule, FilteredBandedAndSummarised) {
  constexpr int kUnits = 300;
  std::vector<Unit> units;
  for (int i = 0; i < kUnits; ++i) {
    Unit u;
    u.property = "Property " + std::to_string(Random(40));
    u.vacant = Random(10) == 0;
    // Whole thousands keep the sums exact in a double, and the 1 + keeps a let unit from having no
    // rent.
    u.rent = u.vacant ? 0 : 1000.0 * (1 + Random(1500));
    // The 1 + keeps 0 free to mean no lease end.
    u.expiryMonths = Random(4) == 0 ? 0 : 1 + Random(180);
    units.push_back(u);
  }
  double totalRent = 0;
  int vacant = 0;
  int withExpiry = 0;
  std::map<std::string, int> unitsPerBand;
  std::set<std::string> properties;
  for (const Unit& u : units) {
    AddRow([&](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString(u.property);
      r.FieldByName("TenantName").SetAsString(u.vacant ? "Vacant" : "Tenant");
      r.FieldByName("CurrentRent").SetAsFloat(u.rent);
      r.FieldByName("AreaSqFt").SetAsFloat(2000);
      if (u.expiryMonths) r.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(u.expiryMonths));
    });
    totalRent += u.rent;
    vacant += u.vacant;
    withExpiry += u.expiryMonths != 0;
    ++unitsPerBand[RentBandFor(u.rent)];
    properties.insert(u.property);
  }
  TClientDataSet& s = pd->cdSchedule;
  ASSERT_EQ(s.RecordCount(), kUnits);

  // banded as the rents say
  std::map<std::string, int> banded;
  for (s.First(); !s.Eof(); s.Next()) ++banded[F("RentBand").AsString()];
  EXPECT_EQ(banded, unitsPerBand);

  // summarised
  EXPECT_DOUBLE_EQ(s.Aggregates().Find("TotalRent")->Value().AsFloat(), totalRent);
  EXPECT_DOUBLE_EQ(s.Aggregates().Find("TotalArea")->Value().AsFloat(), 2000.0 * kUnits);
  // Property IDs are assigned before the property rows are built, which then number one per
  // distinct name drawn.
  pd->SetPropertyLevelIDs();
  pd->BuildPropertyLevelDataFull();
  TClientDataSet& pl = pd->cdPropertyLevelData;
  EXPECT_EQ(pl.RecordCount(), static_cast<int>(properties.size()));
  EXPECT_EQ(pd->GetPropertyCount(), static_cast<int>(properties.size()));
  double plRent = 0;
  int plUnits = 0;
  int plVacant = 0;
  for (pl.First(); !pl.Eof(); pl.Next()) {
    plRent += pl.FieldByName("TotalRent").AsFloat();
    plUnits += pl.FieldByName("UnitCount").AsInteger();
    plVacant += pl.FieldByName("VacantUnits").AsInteger();
  }
  EXPECT_DOUBLE_EQ(plRent, totalRent);
  EXPECT_EQ(plUnits, kUnits);
  EXPECT_EQ(plVacant, vacant);

  // events: a lease end and its earliest-exit twin per unit with an expiry
  pd->BuildEventsFromCDSchedule();
  EXPECT_EQ(pd->cdEvents.RecordCount(), 2 * withExpiry);
  EXPECT_EQ(pd->cdEventsDisplay.RecordCount(), withExpiry);

  // filtered
  pd->FilterScheduleForVacantUnits();
  EXPECT_EQ(s.RecordCount(), vacant);
  pd->SetcdScheduleFilter("CurrentRent >= 1000000", false, true);
  // The top band starts at exactly 1000000, as the filter does. If no unit fell in it, the map
  // lookup yields 0, which is still the right count.
  EXPECT_EQ(s.RecordCount(), unitsPerBand["1m +"]);
  pd->CreateScheduleCopy();
  // The copy takes the rows that pass the filter, not the whole schedule.
  EXPECT_EQ(pd->cdScheduleCopy.RecordCount(), unitsPerBand["1m +"]);
  pd->SetcdScheduleFilter("", false, true);
  EXPECT_EQ(s.RecordCount(), kUnits);
}

}  // namespace
