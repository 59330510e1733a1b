/*
 * Checks the figures worked out from schedule rows: areas and rates, shares of the portfolio,
 * unexpired terms, the earliest date in the schedule copy and the tenure text of head leases. Each
 * test adds rows, runs a step on pd and reads the results back from the current row, so the cursor
 * moves between the checks decide which row is meant. Where a build step has to do the work by
 * itself, the before-post handling is switched off before the rows are added.
 */
#include "ScheduleFixture.h"

#include <map>
#include <string>

namespace {

using DerivedFigures = ScheduleTest;

// Row one converts 1000 sq ft to 92.90304 sq m and divides 15000 by 1000 for the ERV rate. Row two
// has no area: 25000 / 50 gives 500 ITZA, which also becomes the floor area. In row three 5000 /
// 100 would give 50, but a rate was entered.
TEST_F(DerivedFigures, AreasAndRatesForEveryRow) {
  pd->SetDontDoBeforePostCdSchedule(true);
  AddRow([](TDataSet& r) {
    r.FieldByName("AreaSqFt").SetAsFloat(1000);
    r.FieldByName("ERV").SetAsFloat(15000);
  });
  AddRow([](TDataSet& r) {
    r.FieldByName("ZoneARate").SetAsFloat(50);
    r.FieldByName("CurrentRent").SetAsFloat(25000);
  });
  AddRow([](TDataSet& r) {
    r.FieldByName("AreaSqFt").SetAsFloat(100);
    r.FieldByName("CurrentRent").SetAsFloat(5000);
    r.FieldByName("Ratepsf").SetAsFloat(12);
  });
  pd->SetPSMandPSF();
  pd->cdSchedule.First();
  EXPECT_DOUBLE_EQ(F("AreaSqM").AsFloat(), 92.90304);
  EXPECT_DOUBLE_EQ(F("ERVPsf").AsFloat(), 15);
  pd->cdSchedule.Next();
  EXPECT_EQ(F("AreaITZA").AsFloat(), 500);
  EXPECT_EQ(F("AreaSqFt").AsFloat(), 500);
  EXPECT_EQ(F("AreaSqM").AsFloat(), 0) << "an area from ITZA is not converted in the same pass";
  EXPECT_EQ(F("Ratepsf").AsFloat(), 50);
  pd->cdSchedule.Next();
  EXPECT_EQ(F("Ratepsf").AsFloat(), 12) << "a stored rate stays";
  EXPECT_EQ(pd->cdSchedule.RecNo(), 3);
}

// The first share is 30000 of 40000, or 75 per cent. A row without rent gets null and not zero.
// Ownership left empty counts as 100 per cent, so the weighted figures equal the plain ones.
TEST_F(DerivedFigures, PortfolioSharesAndDefaultOwnership) {
  pd->SetDontDoBeforePostCdSchedule(true);
  for (double rent : {30000.0, 10000.0, 0.0})
    AddRow([&](TDataSet& r) {
      r.FieldByName("CurrentRent").SetAsFloat(rent);
      r.FieldByName("AreaSqFt").SetAsFloat(100);
    });
  pd->SetDontDoBeforePostCdSchedule(false);
  // Starting from the last row makes the check below meaningful, as a build that stopped on the
  // first row would be noticed.
  pd->cdSchedule.Last();
  pd->BuildAdditionalData();
  EXPECT_EQ(pd->cdSchedule.RecNo(), 3) << "the current row is kept";
  pd->cdSchedule.First();
  EXPECT_DOUBLE_EQ(F("RentPercentageOfPortfolio").AsFloat(), 75);
  EXPECT_EQ(F("Property_PercentageOwned").AsFloat(), 100);
  EXPECT_EQ(F("WeightedRent").AsFloat(), 30000);
  EXPECT_EQ(F("WeightedAreaSqFt").AsFloat(), 100);
  pd->cdSchedule.Last();
  EXPECT_TRUE(F("RentPercentageOfPortfolio").IsNull());
  EXPECT_FALSE(pd->DontDoBeforePostCdSchedule());
}

TEST_F(DerivedFigures, RentWeightedAverageUnexpiredTerm) {
  AddRow([&](TDataSet& r) {
    r.FieldByName("CurrentRent").SetAsFloat(50000);
    r.FieldByName("LeaseEnd").SetAsDateTime(NowValue() + 4 * 365.25);
  });
  AddRow([&](TDataSet& r) {
    r.FieldByName("CurrentRent").SetAsFloat(50000);
    r.FieldByName("LeaseEnd").SetAsDateTime(NowValue() + 2 * 365.25);
  });
  const TAveUnexpTermRecord terms = pd->GetAverageUnexpiredTerm();
  EXPECT_NEAR(terms.LeaseEnd, 3.0, 1e-12);
  // the earliest date is a whole day: the four-year one loses half a day

  EXPECT_NEAR(terms.EarliestOfLEandB, 3.0 - 0.25 / 365.25, 1e-12);

  // With no rows there is no rent to divide by, and both averages must come back as zero.
  pd->ResetCDSchedule();
  const TAveUnexpTermRecord none = pd->GetAverageUnexpiredTerm();
  EXPECT_EQ(none.LeaseEnd, 0);
  EXPECT_EQ(none.EarliestOfLEandB, 0);
}

TEST_F(DerivedFigures, BreaksBeforeADateNoLongerCountInTheCopy) {
  AddRow([&](TDataSet& r) {
    r.FieldByName("UnitName").SetAsString("early break");
    r.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(60));
    r.FieldByName("NextBreak").SetAsDateTime(MonthsAhead(6));
  });
  AddRow([&](TDataSet& r) {
    r.FieldByName("UnitName").SetAsString("late break");
    r.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(60));
    r.FieldByName("NextBreak").SetAsDateTime(MonthsAhead(36));
  });
  pd->CreateScheduleCopy();
  // Works on the copy, so the copy has to exist first. The break at 6 months lies before the
  // 12-month date and gives way to the lease end at 60; the one at 36 months still counts.
  pd->ReCalcScheduleCopyEarliestOfBreakAndExpiry(MonthsAhead(12));
  std::map<std::string, double> earliest;
  TClientDataSet& copy = pd->cdScheduleCopy;
  for (copy.First(); !copy.Eof(); copy.Next())
    earliest[copy.FieldByName("UnitName").AsString()] =
        copy.FieldByName("EarliestOfBreakAndExpiry").AsFloat();
  EXPECT_EQ(earliest["early break"], MonthsAhead(60));
  EXPECT_EQ(earliest["late break"], MonthsAhead(36));
  EXPECT_EQ(copy.IndexFieldNames(), "");
}

// The rows are appended without any tenure text; it follows from the type letter, and an unknown
// letter gives an empty text.
TEST_F(DerivedFigures, HeadLeaseTenureText) {
  TClientDataSet& leases = pd->cdHeadLeases;
  leases.CreateDataSet();
  for (const char* type : {"F", "L", "x"}) leases.AppendRecord({"P1", 1, type, 100.0, 2});
  leases.First();
  EXPECT_EQ(leases.FieldByName("TenureDescription").AsString(), "Freehold");
  leases.Next();
  EXPECT_EQ(leases.FieldByName("TenureDescription").AsString(), "Leasehold");
  leases.Next();
  EXPECT_EQ(leases.FieldByName("TenureDescription").AsString(), "");
}

}  // namespace
