// Made-up schedules for demonstrations and tests.

#include "data/DataSetScopes.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/dmPropertyDataset.h"
#include "model/eval/ORUSampleData.h"
#include "platform/Clock.h"
#include "platform/Random.h"

#include <cmath>

// Replaces the schedule with rowCount invented rows, then builds the events and additional data
// from them. The type decides what the rows share: one building, one tenant, one landlord, or
// nothing. Aggregates stay off until all rows are in.
void TdmdPropertyDataset::GenerateRandomData(int rowCount, TRandomDataType type) {
  cdSchedule.Close();
  cdSchedule.SetAggregatesActive(false);
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdEvents);
  cdPropertyLevelData.Close();
  cdPropertyLevelData.FieldDefs().Clear();
  ClearUsedFieldLists();
  ResetCDSchedule();
  Randomize();
  {
    FlagScope loading(LoadingData, true);
    ControlsSuspended scheduleViews(cdSchedule);
    ControlsSuspended eventViews(cdEvents);
    auto field = [&](const char* name) -> TField& { return ScheduleField(name); };
    std::string building, town, street, nationalTenant, nationalLandlord;
    for (int row = 0; row < rowCount; ++row) {
      const double now = Now();
      const double today = std::trunc(now);
      cdSchedule.Append();
      if (type == rdtOneProperty) {
        // Drawn on the first row and kept outside the loop, so that all units share one building
        // and address.
        if (row == 0) {
          building = RandomBuildingName();
          town = RandomTownName();
          street = RandomStreetAddress();
        }
        field("PropertyName").SetAsString(building);
        field("Town").SetAsString(town);
        field("Address1").SetAsString(street);
        field("UnitName").SetAsString("Unit " + std::to_string(row + 1));
      } else {
        field("PropertyName").SetAsString(RandomBuildingName());
        field("Town").SetAsString(RandomTownName());
        field("Address1").SetAsString(RandomStreetAddress());
      }
      field("Country").SetAsString("GB");
      if (type == rdtNationalTenant) {
        if (row == 0) nationalTenant = RandomSurname() + " Ltd";
        field("TenantName").SetAsString(nationalTenant);
      } else {
        field("TenantName").SetAsString(RandomTenantName());
      }
      bool vacant = false;
      if (type == rdtNationalLandlord) {
        if (row == 0) nationalLandlord = RandomInvestorName();
        field("LandlordName").SetAsString(nationalLandlord);
        // About one row in ten is vacant, and only for this type. The tenant name set above is
        // blanked again.
        if (Random(10) == 1) {
          vacant = true;
          field("TenantName").SetAsString("");
          field("Vacant").SetAsBoolean(true);
          // Falls between 1 and 3650 days ago.
          field("FellVacantDate").SetAsDateTime(now - 1 - Random(3650));
          if (Random(2) == 0) field("VoidLettingStatus").SetAsString("Under Offer");
        }
      } else {
        field("LandlordName").SetAsString(RandomInvestorName());
      }
      // A vacant unit gets an ERV but no rent, arrears or turnover. Amounts run in steps of 500,
      // from 500 to 50,000.
      if (vacant) {
        field("ERV").SetAsFloat(500.0 * Random(100) + 500);
      } else {
        field("PotentialVoidYN").SetAsBoolean(Random(10) == 1);
        const double rent = 500.0 * Random(100) + 500;
        field("CurrentRent").SetAsFloat(rent);
        field("GrossRent").SetAsFloat(rent);
        field("ERV").SetAsFloat(rent * (1 + RandomRange(-30, 30) / 100.0));
        // About a quarter of the tenants owe something, always less than half the rent. The
        // smallest rent, 500, still gives Random a range of 250.
        if (Random(4) == 2) field("TenantArrears").SetAsFloat(Random(static_cast<int>(rent / 2)));
        field("Turnover").SetAsFloat(rent * RandomRange(100, 5000) / 100.0);
      }
      field("AreaSqFt").SetAsFloat(Random(1000) + 10);
      // The start lies between 3285 days ago and 364 days ahead. The term is 3650 days plus 0 to
      // 19 times 365, so the end is at least 365 days after today.
      const double leaseStart = today + Random(3650) - 3285;
      const double leaseEnd = leaseStart + 3650 + 365.0 * Random(20);
      field("LeaseStart").SetAsDateTime(leaseStart);
      field("LeaseEnd").SetAsDateTime(leaseEnd);
      double review = today - 365 + 365.0 * Random(8);
      // Keeps the review at least 730 days from both ends of the lease. A lease starting today
      // with a review drawn 365 days ago gets one 730 days from now. The shortest term, 3650 days,
      // leaves room for both limits.
      if (review - leaseStart < 730) review = leaseStart + 730;
      if (leaseEnd - review < 730) review = leaseEnd - 730;
      field("NextReview").SetAsDateTime(review);
      // About half of the leases with more than 730 days left get a break, on the whole day
      // halfway between now and the end.
      if (leaseEnd - now > 730 && Random(2) == 1)
        field("NextBreak").SetAsDateTime(std::trunc((now + leaseEnd) / 2));
      // Read back from the row because either branch above may have set it.
      const double erv = field("ERV").AsFloat();
      for (const char* cost : {"InsurancePayable", "ServiceChargePayable", "RatesCurrentlyPayable"})
        field(cost).SetAsFloat(erv * RandomRange(1, 5) / 100.0);
      // Of the twelve equally likely draws, two give Offices, two Industrial, one Other and the
      // remaining seven Retail.
      const int use = Random(12);
      field("PrimaryUse")
          .SetAsString(use <= 1               ? "Offices"
                       : use == 8 || use == 9 ? "Industrial"
                       : use == 10            ? "Other"
                                              : "Retail");
      static const char* const kRisks[] = {"Average", "Good", "Poor", "Unknown"};
      field("ConditionRisk").SetAsString(kRisks[Random(4)]);
      field("CreditRisk").SetAsString(kRisks[Random(4)]);
      // About one row in six is left without any contact details.
      if (Random(6) != 1) {
        field("LastTenantContact").SetAsDateTime(now - 1 - Random(365));
        field("MoreSpaceNeeded").SetAsString(Random(4) == 1 ? "Yes" : "No");
        field("ExtendLease").SetAsString(Random(2) == 1 ? "Yes" : "No");
      }
      field("DandBRiskIndicator").SetAsInteger(Random(10) + 1);
      field("Leasehold").SetAsString("F");
      cdSchedule.Post();
    }
    for (const char* name : {"PropertyName", "UnitName", "Town", "Address1", "TenantName", "LandlordName"})
      NoteUsedField(FUsedStringFields, name);
    for (const char* name : {"CurrentRent", "ERV", "TurnOver", "AreaSqFt"})
      NoteUsedField(FUsedFloatFields, name);
    for (const char* name : {"LeaseStart", "LeaseEnd", "NextReview", "NextBreak"})
      NoteUsedField(FUsedDateFields, name);
    // Needs the finished rows, so it follows the loop, while LoadingData is still set.
    BuildEventsFromCDSchedule();
    if (type == rdtNationalTenant) SetLandlordOrTenantView(ltvTenant);
    if (type == rdtNationalLandlord) SetLandlordOrTenantView(ltvLandlord);
  }
  cdSchedule.SetAggregatesActive(true);
  BuildAdditionalData();
  // Cleared last, so that a change noted during the steps above does not mark the new data as
  // edited.
  FDataHasChangedAfterLoading = false;
}
