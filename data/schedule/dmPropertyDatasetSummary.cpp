// Summary statistics of the schedule: one row per entity (the whole schedule,
// the rows of one value of a field, or one row per value of a field).

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <set>

namespace {

// Looks an aggregate up by name and gives an empty variant when the dataset has none of that name,
// so a missing aggregate raises no error here.
TVariant AggregateValue(TDataSet& ds, const char* name) {
  TAggregate* a = ds.Aggregates().Find(name);
  return a ? a->Value() : TVariant();
}

double AggregateFloat(TDataSet& ds, const char* name) { return AggregateValue(ds, name).AsFloat(); }

// Replaces the dataset's filter with a test for one value. Filtering is off while the text
// changes, so the old filter is not applied in between. QuotedStr doubles quotes inside the value:
// O'Neil becomes 'O''Neil'.
void FilterOn(TDataSet& ds, const std::string& fieldName, const std::string& value) {
  ds.SetFiltered(false);
  ds.SetFilter(fieldName + "=" + QuotedStr(value));
  ds.SetFiltered(true);
}

}  // namespace

// Reloads cdStatsSchedule without a filter. The summary methods call it first, so that a filter
// left by an earlier summary cannot narrow the new one. It moves cdSchedule to its first row. With
// an inactive schedule it changes nothing, which is why callers test cdStatsSchedule afterwards.
void TdmdPropertyDataset::RefreshStatsSchedule() {
  if (!cdSchedule.Active()) return;
  {
    ControlsSuspended a(cdSchedule);
    ControlsSuspended b(cdStatsSchedule);
    cdStatsSchedule.Close();
    cdStatsSchedule.SetFiltered(false);
    cdStatsSchedule.SetFilter("");
    cdStatsSchedule.SetAggregatesActive(false);
    cdSchedule.SetAggregatesActive(false);
    cdSchedule.First();
    try {
      cdStatsSchedule.Open();
    } catch (...) {
      // Aggregates are switched back on here too, so a failed open does not leave either dataset
      // without them.
      cdStatsSchedule.SetAggregatesActive(true);
      cdSchedule.SetAggregatesActive(true);
      throw;
    }
    cdStatsSchedule.SetAggregatesActive(true);
    cdSchedule.SetAggregatesActive(true);
  }
  cdSchedule.First();
  cdStatsSchedule.First();
}

// Fills and posts one summary row from the rows dataset currently shows, combining its aggregates
// with a loop of its own. With reset the summary is recreated and a row appended. Without it, the
// caller must already have appended the row, as GetScheduleSummaryStatsForFilterGroup does. The
// cursor of dataset is left at the end.
void TdmdPropertyDataset::GetScheduleSummaryStats(TDataSet& dataset, const std::string& entityName,
                                                  bool reset) {
  const TDateTime started = Now();
  ControlsSuspended a(dataset);
  ControlsSuspended b(cdScheduleSummary);
  FlagScope noRules(FDontDoBeforePost, true);
  dataset.SetAggregatesActive(true);
  if (reset) {
    TdmdCDSUtils::cp_CloseAndCreateDataset(cdScheduleSummary);
    cdScheduleSummary.Append();
  }
  auto out = [&](const char* name) -> TField& { return cdScheduleSummary.FieldByName(name); };
  try {
    const TVariant totalRentValue = AggregateValue(dataset, "TotalRent");
    // A null total stays null instead of turning into 0. Its text is then empty, which switches
    // off the lease terms below.
    out("TotalRent").SetValue(totalRentValue.IsNull() ? TVariant() : TVariant(totalRentValue.AsFloat()));
    const std::string totalRentText = out("TotalRent").AsString();
    const double totalRent = out("TotalRent").AsFloat();

    const TDateTime now = Now();
    const TDateTime horizon = AddPeriodsToDate(1, 0, Date());
    // Both ends are included, and a date of 0 counts as no date. Because now carries the time of
    // day, a date stored as today's midnight is already past.
    auto within = [&](const TField& f) {
      const double d = DateValue(f);
      return d != 0 && d >= now && d <= horizon;
    };
    std::set<std::string> properties;
    double netValue = 0, headRent = 0, weightedHeadRent = 0, areaSqM = 0;
    double vacantArea = 0, vacantAreaSqM = 0;
    int vacantUnits = 0, rows = 0;
    int brkExp = 0, brk = 0, exp = 0, rev = 0;
    double brkExpRent = 0, brkRent = 0, expRent = 0, revRent = 0;
    double expiryTerm = 0, breakTerm = 0;
    TField& propertyName = dataset.FieldByName("PropertyName");
    TField& vacant = dataset.FieldByName("Vacant");
    TField& rent = dataset.FieldByName("CurrentRent");
    TField& leaseEnd = dataset.FieldByName("LeaseEnd");
    TField& nextBreak = dataset.FieldByName("NextBreak");
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
      ++rows;
      // These figures belong to the property and repeat on its unit rows, so they are added once,
      // from the first row seen. Upper-casing makes "Mill House" and "MILL HOUSE" one property.
      if (properties.insert(AnsiUpperCase(propertyName.AsString())).second) {
        netValue += dataset.FieldByName("Property_NetValue").AsFloat();
        headRent += dataset.FieldByName("Property_HeadRent").AsFloat();
        weightedHeadRent += dataset.FieldByName("WeightedHeadRent").AsFloat();
      }
      areaSqM += dataset.FieldByName("AreaSqM").AsFloat();
      const bool isVacant = vacant.AsBoolean();
      if (isVacant) {
        ++vacantUnits;
        vacantArea += dataset.FieldByName("AreaSqFt").AsFloat();
        vacantAreaSqM += dataset.FieldByName("AreaSqM").AsFloat();
      }
      const double r = rent.AsFloat();
      // The four tests are independent, so one unit can count in several. A lease whose next break
      // falls inside the window can appear under both the combined count and the break count.
      if (within(dataset.FieldByName("EarliestOfBreakAndExpiry"))) ++brkExp, brkExpRent += r;
      if (within(nextBreak)) ++brk, brkRent += r;
      if (within(leaseEnd)) ++exp, expRent += r;
      if (within(dataset.FieldByName("NextReview"))) ++rev, revRent += r;
      // Vacant units, ended leases and a zero or missing total rent are left out. A unit with 25
      // of a total rent of 100 and 1461 days left adds 365.25 weighted days, which becomes one
      // year after the division by 365.25 below.
      if (!totalRentText.empty() && totalRentText != "0" && !isVacant && DateValue(leaseEnd) > now) {
        try {
          const double weight = r / totalRent;
          const double toEnd = (DateValue(leaseEnd) - now) * weight;
          // With no break ahead, the unit adds its time to lease end to both terms.
          const double toBreak = DateValue(nextBreak) > now ? (DateValue(nextBreak) - now) * weight : toEnd;
          // A floating-point division can give infinity or NaN without throwing, and one such
          // value would spoil the whole sum.
          if (std::isfinite(toEnd) && std::isfinite(toBreak)) {
            expiryTerm += toEnd;
            breakTerm += toBreak;
          }
        } catch (const std::exception&) {
          // a row whose weighting fails is left out of the terms
        }
      }
    }

    const double totalERV = AggregateFloat(dataset, "TotalERV");
    out("PropertyCount").SetAsInteger(static_cast<int>(properties.size()));
    out("UnitCount").SetAsInteger(rows);
    out("TotalERV").SetAsFloat(totalERV);
    out("TotalGrossRent").SetAsFloat(AggregateFloat(dataset, "TotalGrossRent"));
    out("TotalCarryingCosts").SetAsFloat(AggregateFloat(dataset, "TotalCarryingCosts"));
    out("TotalAreaSqM").SetAsFloat(areaSqM);
    // Given only when both totals are positive: an ERV of 120 and a rent of 100 give 20, while a
    // rent of 0 gives 0.
    out("PotentialReversion").SetAsFloat(totalERV > 0 && totalRent > 0 ? totalERV - totalRent : 0.0);
    out("TotalArea").SetAsFloat(AggregateFloat(dataset, "TotalArea"));
    out("VacantArea").SetAsFloat(vacantArea);
    out("VacantAreaSqm").SetAsFloat(vacantAreaSqM);
    out("VacantUnits").SetAsInteger(vacantUnits);
    out("BrkExpIn12Months").SetAsInteger(brkExp);
    out("BrkExpIn12MonthsRent").SetAsFloat(brkExpRent);
    out("BreakIn12Months").SetAsInteger(brk);
    out("BreakIn12MonthsRent").SetAsFloat(brkRent);
    out("ExpiringIn12Months").SetAsInteger(exp);
    out("ExpiringIn12MonthsRent").SetAsFloat(expRent);
    out("ReviewIn12Months").SetAsInteger(rev);
    out("ReviewIn12MonthsRent").SetAsFloat(revRent);
    out("AverageUnexpiredTermExpiry").SetAsFloat(expiryTerm / 365.25);
    out("AverageUnexpiredTermBreak").SetAsFloat(breakTerm / 365.25);
    SetTextCut(out("EntityName"), entityName);
    out("NetValue").SetAsFloat(netValue);
    // Yields and valuation date come from the single row the cursor rests on after the loop. Over
    // several properties they are not averages.
    if (!dataset.IsEmpty()) {
      out("InitialYield").AssignValue(dataset.FieldByName("Property_InitialYield"));
      out("EquivalentYield").AssignValue(dataset.FieldByName("Property_EquivalentYield"));
      out("ReversionaryYield").AssignValue(dataset.FieldByName("Property_ReversionaryYield"));
      out("ValuationDate").AssignValue(dataset.FieldByName("Property_ValuationDate"));
    }
    static const std::pair<const char*, const char*> kWeighted[] = {
        {"WeightedERV", "TotalWeightedERV"},
        {"WeightedContractedRent", "TotalWeightedContractedRent"},
        {"WeightedReversion", "TotalWeightedReversion"},
        {"WeightedAreaSqM", "TotalWeightedAreaSqM"},
        {"WeightedAreaSqFt", "TotalWeightedAreaSqFt"},
        {"WeightedGrossRent", "TotalWeightedGrossRent"},
        {"WeightedCarryingCosts", "TotalWeightedCarryingCosts"}};
    for (const auto& [field, aggregate] : kWeighted)
      out(field).SetAsFloat(AggregateFloat(dataset, aggregate));
    // Reads two of the fields written by the loop above, so it must follow it.
    out("WeightedContractedReversion")
        .SetAsFloat(out("WeightedERV").AsFloat() - out("WeightedContractedRent").AsFloat());
    out("HeadRent").SetAsFloat(headRent);
    out("WeightedHeadRent").SetAsFloat(weightedHeadRent);
    // The head rent part was summed once per property in the loop, while the rent part comes from
    // an aggregate over the rows.
    out("WeightedRent")
        .SetAsFloat(weightedHeadRent +
                    CleanStrToFloat(AggregateValue(dataset, "TotalWeightedRent").AsString()));
    // Without a positive rent there is no meaningful percentage, and the field is left unset.
    if (totalRent > 0)
      out("ArrearsPercOfRent").SetAsFloat(AggregateFloat(dataset, "TotalArrears") / totalRent * 100);
    out("TimeTaken").SetAsString(SecondsBetweenAsText(3, started, Now()));
    cdScheduleSummary.Post();
  } catch (...) {
    // Removes the unfinished row if it has not been posted yet, then passes the error on.
    if (cdScheduleSummary.State() == TDataSetState::dsInsert) cdScheduleSummary.Cancel();
    throw;
  }
}

// Summarises the whole schedule.
void TdmdPropertyDataset::GetScheduleSummaryStats(const std::string& entityName) {
  // The refresh sends cdSchedule to its first row, so the place is saved beforehand and restored
  // if the bookmark is still valid.
  const TBookmark here = cdSchedule.Active() ? cdSchedule.GetBookmark() : TBookmark{};
  RefreshStatsSchedule();
  if (cdSchedule.Active() && cdSchedule.BookmarkValid(here)) cdSchedule.GotoBookmark(here);
  if (!cdStatsSchedule.Active()) return;
  GetScheduleSummaryStats(cdStatsSchedule, entityName, true);
}

// Summarises the rows where one field has the given value. An empty field name means no filter,
// and value then serves just as the entity name.
void TdmdPropertyDataset::GetScheduleSummaryStatsForFilter(const std::string& fieldName,
                                                           const std::string& value) {
  RefreshStatsSchedule();
  if (!cdStatsSchedule.Active()) return;
  if (!fieldName.empty()) {
    // The result is not used: FieldByName raises an error for an unknown field, which stops the
    // call before a filter is built on it.
    cdStatsSchedule.FieldByName(fieldName);
    FilterOn(cdStatsSchedule, fieldName, value);
  }
  GetScheduleSummaryStats(cdStatsSchedule, value, true);
}

// Writes one summary row per distinct value, in sorted order. Collecting the values also reloads
// cdStatsSchedule, so no separate refresh is needed.
void TdmdPropertyDataset::GetScheduleSummaryStatsForFilterGroup(const std::string& fieldName) {
  TStringList values;
  GetDistinctValuesForStringField(fieldName, values);
  // Recreated once, before the loop, which then passes false for reset; otherwise each value would
  // wipe the rows before it. With no active stats data the summary stays empty.
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdScheduleSummary);
  if (!cdStatsSchedule.Active()) return;
  for (int i = 0; i < values.Count(); ++i) {
    FilterOn(cdStatsSchedule, fieldName, values[i]);
    cdScheduleSummary.Append();
    GetScheduleSummaryStats(cdStatsSchedule, values[i], false);
  }
  // Shows all rows again after the last value's filter.
  cdStatsSchedule.SetFiltered(false);
}

// Collects the trimmed values of a field, sorted and without regard to case, so "Retail" and
// "retail " give one entry. With no active data the caller's list ends up empty.
void TdmdPropertyDataset::GetDistinctValuesForStringField(const std::string& fieldName, TStringList& list) {
  RefreshStatsSchedule();
  TStringList found;
  found.SetCaseSensitive(false);
  found.SetSorted(true);
  // Duplicates are ignored only in a sorted list, so this setting depends on the line before it.
  found.SetDuplicates(TDuplicates::dupIgnore);
  if (cdStatsSchedule.Active()) {
    TField& f = cdStatsSchedule.FieldByName(fieldName);
    ControlsSuspended views(cdStatsSchedule);
    for (cdStatsSchedule.First(); !cdStatsSchedule.Eof(); cdStatsSchedule.Next())
      found.Add(Trim(f.AsString()));
    cdStatsSchedule.First();
  }
  // Replaces whatever the caller's list held.
  list.Assign(found);
}

void TdmdPropertyDataset::ExportScheduleSummaryToExcel() { QuickExcelExport.Execute(); }
