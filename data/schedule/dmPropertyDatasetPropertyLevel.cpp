// Property-level rows with their totals, property ids and lookups, the schedule copy.

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <vector>

namespace {

// Running sums for the property being read. BuildPropertyLevelDataFull adds to them row by row,
// and FinishProperty writes them out and resets them. The vectors at the end run in parallel: the
// same index in each belongs to the same unit, so they must be pushed together.
struct TPropertyLevelTotals {
  double GrossRent = 0, Rent = 0, ContractedRent = 0, ERV = 0, AreaSqFt = 0, AreaSqM = 0;
  int UnitCount = 0;
  double Turnover = 0, VacantAreaSqFt = 0;
  int VacantUnits = 0;
  double CarryingCosts = 0, HeadRentTotal = 0;
  int HeadLeaseCount = 0;
  // Let units whose lease has not ended: rent, lease end and next break (whole days).
  std::vector<double> Rents, LeaseEnds, NextBreaks;
};

// Decides whether a head lease adds to HeadLeaseCount. The comparison ignores case, so "L" and "l"
// both match.
bool IsLeaseholdType(const std::string& type) { return SameText(type, "l"); }

}  // namespace

namespace {

// Appends the head lease when it has units, then loads it afresh from the schedule's current row.
void FlushHeadLease(THeadLeaseDataRec& lease, TClientDataSet& headLeases, const TDataSet& schedule) {
  // A record with no units covers nothing, as before the first row has been read, so no head lease
  // row is written for it.
  if (lease.UnitCount != 0) {
    headLeases.Append();
    headLeases.FieldByName("HeadLeaseIndex").SetAsInteger(lease.Index);
    headLeases.FieldByName("Units").SetAsInteger(lease.UnitCount);
    headLeases.FieldByName("HeadRent").SetAsFloat(lease.HeadRent);
    SetTextCut(headLeases.FieldByName("HeadLeaseType"), lease.HeadLeaseType);
    SetTextCut(headLeases.FieldByName("PropertyID"), lease.PropID);
    headLeases.Post();
  }
  lease.Clear();
  // An empty schedule has no current row to read, so the record stays cleared.
  if (schedule.IsEmpty()) return;
  lease.PropID = schedule.FieldByName("PropertyLevelID").AsString();
  lease.Index = schedule.FieldByName("HeadLeaseIndex").AsInteger();
  lease.HeadLeaseType = schedule.FieldByName("HeadLeaseType").AsString();
  lease.HeadRent = schedule.FieldByName("Property_HeadRent").AsFloat();
}

// Called when the schedule already stands on the next property's first row, or at its end. The
// figures must therefore come from the totals, the lease record and the pending row, not from the
// schedule.
void FinishProperty(TPropertyLevelTotals& t, THeadLeaseDataRec& lease, TClientDataSet& row,
                    TClientDataSet& headLeases, const TDataSet& schedule, double now) {
  if (t.UnitCount != 0) {
    auto set = [&](const char* name, double v) { row.FieldByName(name).SetAsFloat(v); };
    set("TotalRent", t.Rent);
    set("TotalGrossRent", t.GrossRent);
    set("TotalContractedRent", t.ContractedRent);
    set("CarryingCosts", t.CarryingCosts);
    set("TotalERV", t.ERV);
    set("TotalAreaSqFt", t.AreaSqFt);
    set("TotalAreaSqM", t.AreaSqM);
    row.FieldByName("UnitCount").SetAsInteger(t.UnitCount);
    set("VacantAreaSqFt", t.VacantAreaSqFt);
    row.FieldByName("VacantUnits").SetAsInteger(t.VacantUnits);
    const double netValue = row.FieldByName("NetValue").AsFloat();
    // The ratios are written only when their divisor is not zero; otherwise the field is not set
    // here. A NetValue of 1,000,000 over 5,000 sq ft gives a NetValuePSF of 200.
    if (t.AreaSqFt != 0) set("NetValuePSF", netValue / t.AreaSqFt);
    if (t.AreaSqM != 0) set("NetValuePSM", netValue / t.AreaSqM);
    if (t.Turnover != 0) set("RentPercentOfTurnover", t.Rent / t.Turnover * 100);
    // The property's last head lease has met no index change in the main loop, so its rent and
    // type are counted here. The sum then replaces the HeadRent copied from the property's first
    // row.
    t.HeadRentTotal += lease.HeadRent;
    set("HeadRent", t.HeadRentTotal);
    if (IsLeaseholdType(lease.HeadLeaseType)) ++t.HeadLeaseCount;
    row.FieldByName("HeadLeaseCount").SetAsInteger(t.HeadLeaseCount);
    // Turns the percentage into a factor: 25 becomes 0.25, so a rent of 40,000 with no head rent
    // gives a WeightedRent of 10,000. WeightedReversion reads two of these fields back, so they
    // must be set before it.
    const double p = row.FieldByName("PercentageOwned").AsFloat() / 100;
    set("WeightedRent", p * (t.Rent + t.HeadRentTotal));
    set("WeightedERV", p * t.ERV);
    set("WeightedReversion",
        row.FieldByName("WeightedERV").AsFloat() - row.FieldByName("WeightedRent").AsFloat());
    set("WeightedContractedRent", p * t.ContractedRent);
    set("WeightedAreaSqM", p * t.AreaSqM);
    set("WeightedAreaSqFt", p * t.AreaSqFt);
    set("WeightedGrossRent", p * t.GrossRent);
    set("WeightedCarryingCosts", p * t.CarryingCosts);
    double toExpiry = 0;
    double toBreak = 0;
    // Without rent there is nothing to weight by, and both averages stay 0. Otherwise each lease
    // counts by its share of the rent: rents of 60 and 40 with 730.5 and 365.25 days left give 0.6
    // * 2 + 0.4 * 1 = 1.6 years.
    if (t.Rent != 0) {
      for (size_t i = 0; i < t.Rents.size(); ++i) {
        const double weight = t.Rents[i] / t.Rent;
        // A break that is missing or already past cannot end the lease, so the lease end is used
        // in its place.
        const double exit = t.NextBreaks[i] > now ? t.NextBreaks[i] : t.LeaseEnds[i];
        toExpiry += weight * (t.LeaseEnds[i] - now) / 365.25;
        toBreak += weight * (exit - now) / 365.25;
      }
    }
    set("AverageUnexpiredTermExpiry", toExpiry);
    set("AverageUnexpiredTermBreak", toBreak);
    // Empties the sums and the vectors, so the next property starts from zero.
    t = TPropertyLevelTotals{};
  }
  if (row.State() != TDataSetState::dsBrowse) row.Post();
  // Must stay last: it overwrites the lease record, whose rent and type were needed above, with
  // the values of the row the schedule now stands on.
  FlushHeadLease(lease, headLeases, schedule);
}

}  // namespace

// Builds both result sets in one pass over the sorted schedule: a cdPropertyLevelData row for each
// run of equal property names, and a cdHeadLeases row for each run of equal head lease indexes
// within a property. With an inactive schedule it returns and leaves both sets as they were.
void TdmdPropertyDataset::BuildPropertyLevelDataFull() {
  if (!cdSchedule.Active()) return;
  // The grouping compares a row only with the one before it, so equal names must be adjacent. In
  // another order one property would be split over several rows. The index is still set when the
  // method returns.
  cdSchedule.SetIndexFieldNames("PropertyName;HeadLeaseIndex");
  TPropertyLevelTotals totals;
  THeadLeaseDataRec lease;
  // Read once, so that all leases are measured against the same moment.
  const double now = Now();
  {
    ControlsSuspended s1(cdSchedule), s2(cdPropertyLevelData), s3(cdHeadLeases);
    try {
      TdmdCDSUtils::cp_CloseAndCreateDataset(cdPropertyLevelData);
      TdmdCDSUtils::cp_CloseAndCreateDataset(cdHeadLeases);
      cdSchedule.First();
      // The first property's head lease comes from its first row, as every later one does.
      FlushHeadLease(lease, cdHeadLeases, cdSchedule);
      std::string previousName;
      // Needed because a blank name on the first row equals the empty previousName and would
      // otherwise start no property.
      bool first = true;
      for (; !cdSchedule.Eof(); cdSchedule.Next()) {
        auto text = [&](const char* name) { return cdSchedule.FieldByName(name).AsString(); };
        auto num = [&](const char* name) { return cdSchedule.FieldByName(name).AsFloat(); };
        const std::string name = text("PropertyName");
        if (first || name != previousName) {
          // Has to run before the Append below, because it fills and posts the previous property's
          // row, which is still the current one.
          if (!first) FinishProperty(totals, lease, cdPropertyLevelData, cdHeadLeases, cdSchedule, now);
          TClientDataSet& row = cdPropertyLevelData;
          // The row stays in insert state while the property's units are read. Later units can
          // still change TenantName, and FinishProperty adds the totals before it posts.
          row.Append();
          auto copyText = [&](const char* target, const char* source) {
            SetTextCut(row.FieldByName(target), text(source));
          };
          copyText("PropertyID", "PropertyLevelID");
          copyText("Name", "PropertyName");
          for (const char* same : {"Address1", "Address2", "Address3", "Town", "Country", "PostCode",
                                   "PrimaryUse", "Tenure", "LandlordName", "TenantName"})
            copyText(same, same);
          copyText("Sector", "Property_Sector");
          copyText("LenderName", "Property_LenderName");
          copyText("LoanType", "Property_LoanType");
          static const std::pair<const char*, const char*> kNumbers[] = {
              {"LoanAmount", "Property_LoanAmount"},
              {"LoanInterestRate", "Property_LoanInterestRate"},
              {"NetValue", "Property_NetValue"},
              {"GrossValue", "Property_GrossValue"},
              {"PercentageOwned", "Property_PercentageOwned"},
              {"InitYield", "Property_InitialYield"},
              {"EquivYield", "Property_EquivalentYield"},
              {"RevYield", "Property_ReversionaryYield"},
              {"Latitude", "Latitude"},
              {"Longitude", "Longitude"},
              {"HeadRent", "Property_HeadRent"}};
          for (const auto& [target, source] : kNumbers) row.FieldByName(target).SetAsFloat(num(source));
          // A date of 0 means no date. Such fields are left unset instead of being given day zero.
          for (const auto& [target, source] : {std::pair{"ValuationDate", "Property_ValuationDate"},
                                               std::pair{"LoanStartDate", "Property_LoanStartDate"},
                                               std::pair{"LoanEndDate", "Property_LoanEndDate"}})
            if (num(source) != 0) row.FieldByName(target).SetAsDateTime(num(source));
          // With 50 percent owned and a head rent of 10,000 this stores 5,000.
          row.FieldByName("WeightedHeadRent")
              .SetAsFloat(num("Property_PercentageOwned") * num("Property_HeadRent") / 100);
          previousName = name;
          first = false;
        }
        // TenantName starts as the first unit's tenant. A unit with a different one, a blank
        // included, replaces it with the fixed text.
        if (text("TenantName") != cdPropertyLevelData.FieldByName("TenantName").AsString())
          cdPropertyLevelData.FieldByName("TenantName").SetAsString("Multiple Tenants");
        // Catches a change of head lease inside one property; on a change of property
        // FinishProperty has already loaded the new index. With indexes 1, 1, 2 it fires on the
        // third row. The old rent and type must be added before the flush overwrites them.
        if (cdSchedule.FieldByName("HeadLeaseIndex").AsInteger() != lease.Index) {
          totals.HeadRentTotal += lease.HeadRent;
          if (IsLeaseholdType(lease.HeadLeaseType)) ++totals.HeadLeaseCount;
          FlushHeadLease(lease, cdHeadLeases, cdSchedule);
        }
        ++lease.UnitCount;
        totals.Rent += num("CurrentRent");
        totals.GrossRent += num("GrossRent");
        totals.ContractedRent += num("ContractedRent");
        totals.CarryingCosts += num("CarryingCosts");
        totals.ERV += num("ERV");
        totals.AreaSqFt += num("AreaSqFt");
        totals.AreaSqM += num("AreaSqM");
        totals.Turnover += num("Turnover");
        ++totals.UnitCount;
        const bool vacant = cdSchedule.FieldByName("Vacant").AsBoolean();
        const double leaseEnd = DateValue(cdSchedule.FieldByName("LeaseEnd"));
        // Vacant units count towards the vacancy figures and stay out of the lease terms. Let
        // units enter the terms only with a rent and a lease end still ahead, though their rent is
        // in the total either way.
        if (vacant) {
          totals.VacantAreaSqFt += num("AreaSqFt");
          ++totals.VacantUnits;
        } else if (num("CurrentRent") != 0 && leaseEnd > now) {
          totals.Rents.push_back(num("CurrentRent"));
          totals.LeaseEnds.push_back(std::trunc(leaseEnd));
          totals.NextBreaks.push_back(std::trunc(DateValue(cdSchedule.FieldByName("NextBreak"))));
        }
      }
      // No change of name follows the last property, so it is closed here. An empty schedule
      // leaves first set, and nothing is written.
      if (!first) FinishProperty(totals, lease, cdPropertyLevelData, cdHeadLeases, cdSchedule, now);
    } catch (...) {
      // Drops the half-filled row, so the dataset is not left in insert state when the error
      // reaches the caller.
      if (cdPropertyLevelData.State() != TDataSetState::dsBrowse) cdPropertyLevelData.Cancel();
      cdSchedule.First();
      throw;
    }
  }
  // Done after the block, when the ControlsSuspended objects are gone.
  for (TClientDataSet* ds : {&cdSchedule, &cdPropertyLevelData, &cdHeadLeases}) ds->First();
}

// Gives all rows with the same property name one generated id. It does nothing when the field
// already counts as used, so existing ids are not replaced.
void TdmdPropertyDataset::SetPropertyLevelIDs() {
  if (!cdSchedule.Active() || IsFieldUsed("PropertyLevelID")) return;
  SafeLoad = true;
  FlagScope noRules(FDontDoBeforePost, true);
  ControlsSuspended suspend(cdSchedule);
  // A cloned cursor works on the same data with its own order and position. The ids reach
  // cdSchedule while its current row and index stay as they are.
  TClientDataSet walker;
  walker.CloneCursor(cdSchedule, true);
  walker.SetIndexFieldNames("PropertyName");
  std::string id;
  std::string previousName;
  bool first = true;
  ForEachRow(walker, [&] {
    const std::string name = walker.FieldByName("PropertyName").AsString();
    // A new id is made only where the name changes, which relies on the PropertyName order.
    // Posting does not disturb the walk, because PropertyLevelID is not the key of that index.
    if (first || name != previousName) id = MakeUniqueID(4);
    walker.Edit();
    walker.FieldByName("PropertyLevelID").SetAsString(id);
    walker.Post();
    previousName = name;
    first = false;
  });
  NoteUsedField(FUsedStringFields, "PropertyLevelID");
}

// ---- lookups ------------------------------------------------------------------------------------

void TdmdPropertyDataset::MakeLookupClone() {
  cdScheduleUtils.Close();
  cdScheduleUtils.CloneCursor(cdSchedule, true);
  cdScheduleUtils.SetIndexFieldNames("PropertyName");
}

int TdmdPropertyDataset::GetPropertyCount() {
  if (!cdSchedule.Active()) return 0;
  MakeLookupClone();
  int count = 0;
  std::string previous;
  for (cdScheduleUtils.First(); !cdScheduleUtils.Eof(); cdScheduleUtils.Next()) {
    const std::string name = cdScheduleUtils.FieldByName("PropertyName").AsString();
    // Counts changes of name in sorted order: A, A, B gives 2. The test for 0 makes a blank first
    // name count too.
    if (count == 0 || name != previous) ++count;
    previous = name;
  }
  return count;
}

// Returns the name at a zero-based place among the distinct names, in the same order
// GetPropertyCount counts them. For A, A, B, index 1 gives B. A negative index, or one past the
// last name, gives an empty string.
std::string TdmdPropertyDataset::GetPropertyName(int index) {
  if (!cdSchedule.Active() || index < 0) return "";
  MakeLookupClone();
  int position = -1;
  std::string previous;
  for (cdScheduleUtils.First(); !cdScheduleUtils.Eof(); cdScheduleUtils.Next()) {
    const std::string name = cdScheduleUtils.FieldByName("PropertyName").AsString();
    if (position < 0 || name != previous) ++position;
    if (position == index) return name;
    previous = name;
  }
  return "";
}

// Finds one matching row, ignoring case. If several properties have a unit of that name, just one
// of them is returned.
std::string TdmdPropertyDataset::GetPropertyNameForUnit(const std::string& unitName) {
  if (!cdSchedule.Active()) return "";
  MakeLookupClone();
  if (!cdScheduleUtils.Locate("UnitName", unitName, {TLocateOption::loCaseInsensitive})) return "";
  return cdScheduleUtils.FieldByName("PropertyName").AsString();
}

// Searches cdSchedule itself and not the clone, so a match moves its current row. A caller that
// needs its place must save it first.
std::string TdmdPropertyDataset::GetPropertyIDFromPropName(const std::string& propertyName) {
  if (!cdSchedule.Active() ||
      !cdSchedule.Locate("PropertyName", propertyName, {TLocateOption::loCaseInsensitive}))
    return "";
  return cdSchedule.FieldByName("PropertyLevelID").AsString();
}

// The reverse lookup, which also moves cdSchedule's current row on a match.
std::string TdmdPropertyDataset::GetPropNameFromPropertyID(const std::string& propertyID) {
  if (!cdSchedule.Active() ||
      !cdSchedule.Locate("PropertyLevelID", propertyID, {TLocateOption::loCaseInsensitive}))
    return "";
  return cdSchedule.FieldByName("PropertyName").AsString();
}

// ---- the schedule copy ---------------------------------------------------------------------------

void TdmdPropertyDataset::CreateScheduleCopy() {
  // The flag makes repeated calls cheap. BuildCachedScheduleCopy has to clear it first to get a
  // new copy.
  if (!cdSchedule.Active() || FCachedScheduleCopyBuilt) return;
  ControlsSuspended s1(cdSchedule), s2(cdScheduleCopy);
  try {
    cdSchedule.First();
    cdScheduleCopy.Close();
    cdSchedule.SetAggregatesActive(false);
    cdScheduleCopy.SetAggregatesActive(false);
    cdScheduleCopy.Open();
    if (!FDontBuildEvents) RefreshCopies();
  } catch (...) {
    // The copy's aggregates are switched back on whether or not the refill succeeds.
    cdScheduleCopy.SetAggregatesActive(true);
    throw;
  }
  cdScheduleCopy.SetAggregatesActive(true);
}

void TdmdPropertyDataset::BuildCachedScheduleCopy() {
  // The existing copy is kept when the filter has not changed and no rebuild was asked for.
  if (FFilterType == sftNoChange && !FRebuildCopyData) return;
  FCachedScheduleCopyBuilt = false;
  CreateScheduleCopy();
  // Set after the copy has been made. If CreateScheduleCopy throws, the built flag stays false and
  // the rebuild request stays in force.
  FCachedScheduleCopyBuilt = true;
  FRebuildCopyData = false;
}

double TdmdPropertyDataset::GetTotalRevAdjustmentsForProperty(const std::string& propertyID) {
  if (!cdCosts.Active()) return 0;
  // Has to come before the loop, which does no selecting by property itself and adds up whatever
  // rows cdCosts then presents.
  GetCostsForProperty(propertyID, true, false);
  double total = 0;
  {
    ControlsSuspended suspend(cdCosts);
    for (cdCosts.First(); !cdCosts.Eof(); cdCosts.Next())
      total += cdCosts.FieldByName("TotalDeduction").AsFloat();
  }
  cdCosts.First();
  return total;
}
