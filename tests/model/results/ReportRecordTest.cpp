// A result record asked for the figures of another period length.

#include <gtest/gtest.h>

#include "model/holdings/ORUPortfolio.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "tests/model/holdings/FileFixture.h"

using kestro_test::D;
using kestro_test::FileFixture;
using kestro_test::LetUnit;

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

  EXPECT_EQ(yearly->GetCFDataRecordForReport(vpTWELVEMONTHLY), yearly) << "already of that length";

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
