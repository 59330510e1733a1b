// Summary statistics of the schedule and generated sample schedules.

#include "ScheduleFixture.h"

#include "platform/excel/ORUDataSetToExcel.h"
#include "platform/UserInteraction.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

// One schedule row for Add. A zero date leaves its field unset, and Add gives each unit 1000 sq
// ft, so expected areas are simply thousands per unit.
struct Unit {
  const char* property;
  const char* town;
  double rent;
  bool vacant;
  TDateTime leaseEnd;  // 0: none
  TDateTime nextBreak;
  double netValue;
};

class Summary : public ScheduleTest {
 protected:
  void Add(const Unit& u) {
    AddRow([&](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString(u.property);
      r.FieldByName("Town").SetAsString(u.town);
      r.FieldByName("CurrentRent").SetAsFloat(u.rent);
      r.FieldByName("Vacant").SetAsBoolean(u.vacant);
      r.FieldByName("AreaSqFt").SetAsFloat(1000);
      r.FieldByName("Property_NetValue").SetAsFloat(u.netValue);
      if (u.leaseEnd != 0) r.FieldByName("LeaseEnd").SetAsDateTime(u.leaseEnd);
      if (u.nextBreak != 0) r.FieldByName("NextBreak").SetAsDateTime(u.nextBreak);
    });
  }
  // Reads the current row of the summary dataset, as F does for the schedule. It is meaningful
  // only after one of the summary calls has filled that dataset.
  TField& S(const char* name) { return pd->cdScheduleSummary.FieldByName(name); }
};

// The units sit on the edges of the rules: a lease ending exactly a year ahead, one that ended
// yesterday, a vacant unit without dates, and a property whose name differs only in case.
TEST_F(Summary, FiveUnitsInTwoProperties) {
  const TDateTime oneYear = EncodeDate(2026, 1, 15);
  Add({"Alpha", "London", 10000, false, oneYear, 0, 1e6});  // expires exactly one year ahead
  Add({"alpha", "london", 30000, false, EncodeDate(2030, 1, 15), EncodeDate(2027, 1, 15), 5e5});
  Add({"Alpha", "London", 0, true, 0, 0, 0});                           // vacant
  Add({"Beta", "Leeds", 20000, false, Today() - 1, 0, 2e6});            // ended yesterday
  Add({"Beta", "Leeds", 40000, false, EncodeDate(2027, 1, 15), 0, 0});  // no break
  pd->GetScheduleSummaryStats("Portfolio");
  ASSERT_EQ(pd->cdScheduleSummary.RecordCount(), 1);
  EXPECT_EQ(S("EntityName").AsString(), "Portfolio");
  EXPECT_EQ(S("PropertyCount").AsInteger(), 2) << "names compare without case";
  EXPECT_EQ(S("UnitCount").AsInteger(), 5);
  // 1,000,000 from Alpha's first row plus 2,000,000 from Beta's. The 500,000 on the second alpha
  // row must not be added.
  EXPECT_DOUBLE_EQ(S("NetValue").AsFloat(), 3e6) << "the first row of each property counts";
  EXPECT_DOUBLE_EQ(S("TotalRent").AsFloat(), 100000);
  EXPECT_EQ(S("VacantUnits").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(S("VacantArea").AsFloat(), 1000);
  // Only the first unit counts: its lease ends 364.5 days after the clock. The lease that ended
  // yesterday is not an expiry to come.
  EXPECT_EQ(S("ExpiringIn12Months").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(S("ExpiringIn12MonthsRent").AsFloat(), 10000);
  // Hand sums in days from noon on 15 January 2025, weights rent / 100,000:
  // expiry 0.1 x 364.5 + 0.3 x 1825.5 + 0.4 x 729.5 = 875.9;
  // break  0.1 x 364.5 + 0.3 x 729.5 + 0.4 x 729.5 = 547.1.
  EXPECT_NEAR(S("AverageUnexpiredTermExpiry").AsFloat(), 875.9 / 365.25, 1e-12);
  // The ended lease adds no days, but its 20,000 stays in the 100,000 that the weights divide by.
  // A unit without a break counts to its expiry here.
  EXPECT_NEAR(S("AverageUnexpiredTermBreak").AsFloat(), 547.1 / 365.25, 1e-12);
  EXPECT_FALSE(S("ID").AsString().empty());
}

// The averages are weighted by rent, so a total of zero would mean dividing by zero; the result
// has to be 0. An empty field name applies no filter, and the second argument then names the
// summary row.
TEST_F(Summary, NoRentGivesNoUnexpiredTerms) {
  Add({"Alpha", "London", 0, false, EncodeDate(2030, 1, 1), 0, 0});
  pd->GetScheduleSummaryStatsForFilter("", "All");
  EXPECT_EQ(S("AverageUnexpiredTermExpiry").AsFloat(), 0);
  EXPECT_EQ(S("EntityName").AsString(), "All");
}

TEST_F(Summary, GroupOnTownIgnoresCaseAndFilterTakesOneValue) {
  Add({"A", "London", 100, false, 0, 0, 0});
  Add({"B", "london", 200, false, 0, 0, 0});
  Add({"C", "Leeds", 400, false, 0, 0, 0});
  pd->GetScheduleSummaryStatsForFilterGroup("Town");
  ASSERT_EQ(pd->cdScheduleSummary.RecordCount(), 2);
  std::map<std::string, double> rents;
  for (pd->cdScheduleSummary.First(); !pd->cdScheduleSummary.Eof(); pd->cdScheduleSummary.Next())
    rents[S("EntityName").AsString()] = S("TotalRent").AsFloat();
  EXPECT_EQ(rents.size(), 2u);
  // The map sorts by name and capitals come before small letters, so Leeds is first whichever
  // spelling of London the group took. 100 + 200 = 300 shows that the two spellings were joined.
  EXPECT_DOUBLE_EQ(rents.begin()->second, 400);   // Leeds
  EXPECT_DOUBLE_EQ(rents.rbegin()->second, 300);  // London and london
  pd->GetScheduleSummaryStatsForFilter("Town", "Leeds");
  EXPECT_EQ(S("UnitCount").AsInteger(), 1);
  EXPECT_THROW(pd->GetScheduleSummaryStatsForFilter("NoSuchField", "x"), EDatabaseError);
}

TEST_F(Summary, ExportsToAWorkbook) {
  Add({"A", "London", 100, false, 0, 0, 0});
  pd->GetScheduleSummaryStats("Portfolio");
  std::string opened;
  // The hook records the path instead of opening the workbook. The earlier hook goes back
  // afterwards, because this one refers to a local string.
  const TOpenDocumentHook previous = SetOpenDocumentHook([&](const std::string& f) { opened = f; });
  UserInteractionGuard ui;
  pd->QuickExcelExport.ExportFolder = folder_.Str();
  pd->ExportScheduleSummaryToExcel();
  SetOpenDocumentHook(previous);
  EXPECT_TRUE(ui.Scripted()->Errors().empty());
  ASSERT_FALSE(opened.empty());
  EXPECT_TRUE(std::filesystem::exists(opened));
}

using GeneratedSample = ScheduleTest;

// The lists of used fields belong to the generator and not to the rows, so they must be complete,
// and in this order, even when no row is made.
TEST_F(GeneratedSample, ZeroRowsGivesAnEmptyScheduleWithTheUsedFields) {
  pd->GenerateRandomData(0, rdtOneProperty);
  EXPECT_TRUE(pd->cdSchedule.Active());
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 0);
  EXPECT_EQ(pd->UsedFloatFields().CommaText(), "CurrentRent,ERV,TurnOver,AreaSqFt");
  EXPECT_EQ(pd->UsedDateFields().CommaText(), "LeaseStart,LeaseEnd,NextReview,NextBreak");
}

TEST_F(GeneratedSample, ShapesOfTheThreeKinds) {
  struct Case {
    TRandomDataType type;
    bool oneProperty, oneTenant, oneLandlord;
    TLandlordOrTenantView view;
  };
  const Case cases[] = {{rdtOneProperty, true, false, false, ltvLandlord},
                        {rdtNationalTenant, false, true, false, ltvTenant},
                        {rdtNationalLandlord, false, false, true, ltvLandlord}};
  // The same dataset is filled again for each kind. A count of exactly 60 each time shows that the
  // earlier rows were replaced and not added to.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    pd->GenerateRandomData(60, c.type);
    ASSERT_EQ(pd->cdSchedule.RecordCount(), 60);
    std::set<std::string> properties, tenants, landlords;
    int row = 0;
    for (pd->cdSchedule.First(); !pd->cdSchedule.Eof(); pd->cdSchedule.Next()) {
      ++row;
      properties.insert(F("PropertyName").AsString());
      // Vacant rows are left out, so the set holds only the names of sitting tenants.
      if (!F("Vacant").AsBoolean()) tenants.insert(F("TenantName").AsString());
      landlords.insert(F("LandlordName").AsString());
      if (c.oneProperty) {
        EXPECT_EQ(F("UnitName").AsString(), "Unit " + std::to_string(row));
      }
      const double start = F("LeaseStart").AsFloat(), end = F("LeaseEnd").AsFloat();
      const double review = F("NextReview").AsFloat();
      // In days: a lease lasts at least 3650, and its next review keeps at least 730 from both the
      // start and the end.
      EXPECT_GE(end - start, 3650);
      EXPECT_GE(review - start, 730) << "row " << row;
      EXPECT_GE(end - review, 730) << "row " << row;
      EXPECT_EQ(F("Country").AsString(), "GB");
    }
    // The comparison works both ways: a kind with one property must give one name, and the other
    // kinds must give more than one over 60 rows.
    EXPECT_EQ(properties.size() == 1, c.oneProperty);
    EXPECT_EQ(tenants.size() == 1, c.oneTenant);
    EXPECT_EQ(landlords.size() == 1, c.oneLandlord);
    EXPECT_EQ(pd->LandlordOrTenantView(), c.view);
    EXPECT_FALSE(pd->LoadingData);
  }
}

// The fixture seeds the random numbers once, before the first run. Equal results therefore mean
// that a run does not depend on how many numbers were drawn before it.
TEST_F(GeneratedSample, SameClockGivesTheSameSchedule) {
  auto fingerprint = [&] {
    std::string s;
    for (pd->cdSchedule.First(); !pd->cdSchedule.Eof(); pd->cdSchedule.Next())
      s += F("PropertyName").AsString() + F("TenantName").AsString() + F("CurrentRent").AsString() + ";";
    return s;
  };
  pd->GenerateRandomData(20, rdtNationalLandlord);
  const std::string first = fingerprint();
  pd->GenerateRandomData(20, rdtNationalLandlord);
  EXPECT_EQ(fingerprint(), first);
}

}  // namespace
