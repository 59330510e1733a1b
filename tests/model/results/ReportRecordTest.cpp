// A result record asked for the figures of another period length.

#include <gtest/gtest.h>

#include "model/holdings/ORUPortfolio.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "tests/model/holdings/FileFixture.h"

using kestro_test::D;
using kestro_test::FileFixture;
using kestro_test::LetUnit;

// Two records are asked for another period length, the estate's main record and then a unit's.
// Each must answer for its own object, so the unit's report is about the unit although the estate
// was the object valued.
TEST(ReportRecord, AnotherPeriodLengthComesFromAReportRunOfTheSameObject) {
  FileFixture f;
  f.manager->GlobalValuationSettings()->SetCashflowPeriods(vpTWELVEMONTHLY);
  TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
  TORUTenancy* unit = LetUnit(*estate, D(2015, 6, 1), 10000);
  TORUScenario* scenario = estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  TORUCFDataRecord* yearly = scenario->MainCFDataRecord();
  ASSERT_NE(yearly, nullptr);
  ASSERT_EQ(yearly->NumberOfCFPeriods(), 11) << "ten years and the exit period";

  // A request for the length the record already has hands back the record itself, so a caller may
  // be holding the valuation's own record and not a separate report.
  EXPECT_EQ(yearly->GetCFDataRecordForReport(vpTWELVEMONTHLY), yearly) << "already of that length";

  // Yearly periods gave 10 plus the exit, 11 in all; monthly periods over the same ten years give
  // 120 plus the exit, 121.
  TORUCFDataRecord* monthly = yearly->GetCFDataRecordForReport(vpMONTHLY);
  ASSERT_NE(monthly, nullptr);
  EXPECT_NE(monthly, yearly);
  EXPECT_EQ(monthly->ORUObject(), estate);
  EXPECT_EQ(monthly->NumberOfCFPeriods(), 121) << "120 months and the exit period";
  EXPECT_EQ(scenario->MainCFDataRecord(), yearly) << "the valuation's own records stay";

  TORUCFDataRecord* unitRecord = scenario->GetCFDataRecordForObject(unit);
  ASSERT_NE(unitRecord, nullptr);
  TORUCFDataRecord* unitMonthly = unitRecord->GetCFDataRecordForReport(vpMONTHLY);
  ASSERT_NE(unitMonthly, nullptr);
  EXPECT_EQ(unitMonthly->ORUObject(), unit);
}

// A report run lays the units' events for the record's kind of run, whatever
// kind the object was last valued by: a unit sold early under IRR still lets
// its rent run on in a DCF record's report, and stops in an IRR record's.
TEST(ReportRecord, AReportShowsTheRecordsKindOfRunWhateverTheObjectRanLast) {
  struct TCase {
    const char* Name;
    TValType Reported;  // the record's kind; the other kind runs in between
  };
  const TCase kCases[] = {{"a DCF record after an IRR run", vtDCF}, {"an IRR record after a DCF run", vtIRR}};
  for (const TCase& c : kCases) {
    FileFixture f;
    f.manager->GlobalValuationSettings()->SetCashflowPeriods(vpTWELVEMONTHLY);
    TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
    TORUTenancy* unit = LetUnit(*estate, D(2015, 6, 1), 10000);
    unit->SellTenancyEarly = true;
    unit->TenancySaleDate = D(2018, 6, 1);
    estate->SetPurchasePrice(100000);
    estate->SalePrice = 100000;
    // Both kinds of run go through the estate, so each call also changes the kind the estate was
    // last valued by.
    auto valueBy = [&](TValType AKind) -> TORUCFDataRecord* {
      if (AKind == vtDCF) return estate->GetDCFScenarioFromObjectsYields()->MainCFDataRecord();
      return estate->CompleteIRRValues()->MainCFDataRecord();
    };
    // Each call asks for the report anew, so two totals compare two requests. A null report adds
    // nothing and totals 0, which the check for rent above zero then catches.
    auto monthlyRent = [](TORUCFDataRecord& ARecord) {
      TORUCFDataRecord* report = ARecord.GetCFDataRecordForReport(vpMONTHLY);
      double total = 0;
      for (int i = 0; report && i < report->NumberOfCFPeriods(); ++i)
        total += report->CFPeriodData(i)->GrossRent;
      return total;
    };
    TORUCFDataRecord* record = valueBy(c.Reported);
    ASSERT_NE(record, nullptr) << c.Name;
    ASSERT_EQ(record->ValuationType(), c.Reported) << c.Name;
    // The baseline is taken while the estate's last kind is still the record's own. The run of the
    // other kind follows, and the same record pointer is asked again.
    const double own = monthlyRent(*record);
    EXPECT_GT(own, 0) << c.Name;
    ASSERT_NE(valueBy(c.Reported == vtDCF ? vtIRR : vtDCF), nullptr) << c.Name;
    // The totals must match exactly: rent laid for the other kind would stop, or run on, at the
    // early sale and change the sum.
    EXPECT_EQ(monthlyRent(*record), own) << c.Name << ": the report of the record's own kind of run";
    EXPECT_EQ(estate->ValuationType(), c.Reported == vtDCF ? vtIRR : vtDCF)
        << c.Name << ": the object keeps the kind it was last valued by";
  }
}
