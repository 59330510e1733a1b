// The rules applied to a schedule row on post and the figures derived from it.

#include "common/ORULib.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Converted in extended precision, as the platform did: 100 square metres
// are 1076.3910416709722 square feet.
constexpr long double kSquareFootInSquareMetres = 0.09290304L;

// Field names for one amount and its two rates. PerFootUsedName is the spelling noted in the
// used-field list, which can differ from the field's own: Ratepsf is noted as RatePSF. The rate
// per metre uses one spelling for both.
struct TPerAreaRate {
  const char* Amount;
  const char* PerFoot;
  const char* PerFootUsedName;
  const char* PerMetre;
};

constexpr TPerAreaRate kPerAreaRates[] = {
    {"Turnover", "TurnoverPSF", "TurnoverPSF", "TurnoverPSM"},
    {"CurrentRent", "Ratepsf", "RatePSF", "RatePSM"},
    {"ERV", "ERVPsf", "ERVPSF", "ERVPSM"},
    {"CarryingCosts", "CarryingCostsPSF", "CarryingCostsPSF", "CarryingCostsPSM"},
    {"CarryingCostsWithRent", "CarryingCostsWithRentPSF", "CarryingCostsWithRentPSF",
     "CarryingCostsWithRentPSM"},
};

// Whole months from now to the date: -1 when the date is not after now or
// less than a month away.
int MonthsUntil(double date, double now) {
  // The divisor is 365.25 / 12. A date 45 days ahead gives 1.48 and so 1; one 30 days ahead gives
  // 0.99, truncated to 0, and returns -1. Zero is therefore not a possible result, and a date
  // value of 0 also gives -1.
  if (date <= now) return -1;
  const int months = static_cast<int>(std::trunc((date - now) / 30.4375));
  return months < 1 ? -1 : months;
}

void FillAreaFromOther(TDataSet& ds) {
  TField& sqFt = ds.FieldByName("AreaSqFt");
  TField& sqM = ds.FieldByName("AreaSqM");
  if (sqFt.AsFloat() != 0 && sqM.AsFloat() == 0)
    sqM.SetAsFloat(static_cast<double>(sqFt.AsFloat() * kSquareFootInSquareMetres));
  else if (sqFt.AsFloat() == 0 && sqM.AsFloat() != 0)
    sqFt.SetAsFloat(static_cast<double>(sqM.AsFloat() / kSquareFootInSquareMetres));
}

}  // namespace

// Rates per square foot and per square metre that are still zero; rent is the
// amount used for the rent rates.
static void FillPerAreaRates(TdmdPropertyDataset& pd, TDataSet& ds, double rent) {
  const double sqFt = ds.FieldByName("AreaSqFt").AsFloat();
  const double sqM = ds.FieldByName("AreaSqM").AsFloat();
  for (const TPerAreaRate& r : kPerAreaRates) {
    // The rent comes from the caller and not from the field, because cdScheduleBeforePost passes
    // the rent without carrying costs while the field may include them.
    const double amount = std::string(r.Amount) == "CurrentRent" ? rent : ds.FieldByName(r.Amount).AsFloat();
    if (amount == 0) continue;
    TField& perFoot = ds.FieldByName(r.PerFoot);
    // A rate already present is kept, and a zero area skips its rate, which also avoids the
    // division. A rent of 50,000 on 2,000 square feet gives 25. The name is noted as used only
    // when the rate is filled here.
    if (sqFt != 0 && perFoot.AsFloat() == 0) {
      perFoot.SetAsFloat(amount / sqFt);
      pd.NoteUsedField(pd.UsedFloatFields(), r.PerFootUsedName);
    }
    TField& perMetre = ds.FieldByName(r.PerMetre);
    if (sqM != 0 && perMetre.AsFloat() == 0) {
      perMetre.SetAsFloat(amount / sqM);
      pd.NoteUsedField(pd.UsedFloatFields(), r.PerMetre);
    }
  }
}

// Completes a row from its own fields before it is stored. The steps build on each other: costs,
// then areas and rates, then dates, then the flags that read those dates, then the rebuilt rent,
// the weighted figures, and last the bands and the quality score. Moving a step means checking
// which fields it reads. FDontDoBeforePost turns all of it off, as BuildAdditionalData does for
// its own posts.
void TdmdPropertyDataset::cdScheduleBeforePost(TDataSet& ds) {
  if (FDontDoBeforePost) return;
  auto field = [&](const char* name) -> TField& { return ScheduleField(name); };
  auto num = [&](const char* name) { return field(name).AsFloat(); };
  auto text = [&](const char* name) { return field(name).AsString(); };
  const double now = Now();

  // Carrying costs and the rent with them.
  if (num("CarryingCosts") == 0) {
    // The three components are added up only when no total is stored, so a total entered by hand
    // is kept.
    const double costs =
        num("InsurancePayable") + num("AnnualRatesLiabilities") + num("ServiceChargePayable");
    if (costs != 0) field("CarryingCosts").SetAsFloat(costs);
  }
  if (num("CarryingCosts") != 0) NoteUsedField(FUsedFloatFields, "CarryingCosts");
  // A row with a gross rent gets its current rent rebuilt below as gross
  // rent plus carrying costs; the figures from the rent take the rent
  // without the costs, so posting a row again changes nothing.
  const double rent = num("GrossRent") != 0 ? num("GrossRent") : num("CurrentRent");
  // With a gross rent of 100 and costs of 20 this is 120, and CurrentRent also becomes 120 further
  // down. On the next post the rent is again taken from GrossRent as 100, so the result stays 120
  // and does not grow to 140.
  field("CarryingCostsWithRent").SetAsFloat(rent + num("CarryingCosts"));
  if (num("CarryingCostsWithRent") != 0) NoteUsedField(FUsedFloatFields, "CarryingCostsWithRent");

  // The areas come first because the rates divide by both of them. CarryingCostsWithRent, set
  // above, is one of the amounts used.
  FillAreaFromOther(ds);
  FillPerAreaRates(*this, ds, rent);

  // Avoids dividing by zero. Arrears of 500 on a rent of 10,000 give 5. When the rent is not
  // positive, the stored percentage is left as it is.
  if (rent > 0) {
    field("TenantArrearsPercentage").SetAsFloat(num("TenantArrears") / rent * 100);
    if (num("TenantArrearsPercentage") != 0) NoteUsedField(FUsedFloatFields, "TenantArrearsPercentage");
  }
  if (num("Turnover") != 0) {
    field("RentPercentOfTurnover").SetAsFloat(rent / num("Turnover") * 100);
    if (num("RentPercentOfTurnover") != 0) NoteUsedField(FUsedFloatFields, "RentPercentOfTurnover");
  }

  // Only an empty name is filled, from town and address, from whichever of them exists, or with
  // "Not Set". UnitDisplayName further down is built from this field, so it must be filled before
  // that.
  if (text("PropertyName").empty()) {
    const std::string town = text("Town");
    const std::string address = text("Address1");
    std::string name = "Not Set";
    if (!town.empty() && !address.empty())
      name = town + " - " + address;
    else if (!town.empty())
      name = town;
    else if (!address.empty())
      name = address;
    SetTextCut(field("PropertyName"), name);
    NoteUsedField(FUsedStringFields, "PropertyName");
  }

  // A stored zero would be read as a real day. Clearing it makes the field null, before the
  // calculations below use these dates.
  for (const char* name : {"NextReview", "NextBreak", "LeaseStart", "LeaseEnd", "RentStart", "Uplift1",
                           "Uplift2", "Uplift3", "EffectiveDate"})
    if (!field(name).IsNull() && field(name).AsFloat() == 0) field(name).Clear();

  // Measured against the gross rent, not the current rent: an ERV of 120 and a gross rent of 100
  // give 20 and 20 percent. The uplift can be negative. Without a gross rent it equals the ERV and
  // no percentage is calculated.
  field("PotentialUplift").SetAsFloat(num("ERV") - num("GrossRent"));
  if (num("GrossRent") != 0)
    field("PotentialUpliftPercentage").SetAsFloat(num("PotentialUplift") / num("GrossRent") * 100);

  // Earliest of break and expiry, on whole days.
  const double leaseEnd = std::trunc(DateValue(field("LeaseEnd")));
  const double nextBreak = std::trunc(DateValue(field("NextBreak")));
  // The break counts only when it is set and falls before the expiry. With expiry on day 46000, a
  // break on day 45000 gives 45000, while a break on day 47000 or none gives 46000. Without an
  // expiry the break is used. With neither the value is 0, which the test below keeps from being
  // written.
  double earliest = nextBreak;
  if (leaseEnd > 0) earliest = nextBreak > 0 && nextBreak < leaseEnd ? nextBreak : leaseEnd;
  if (earliest > 10) field("EarliestOfBreakAndExpiry").SetAsDateTime(earliest);
  if (DateValue(field("EarliestOfBreakAndExpiry")) != 0)
    NoteUsedField(FUsedDateFields, "EarliestOfBreakAndExpiry");

  // Both counts use the same moment taken at the start. The second reads EarliestOfBreakAndExpiry
  // and so depends on the lines above.
  field("MonthsUntilReview").SetAsInteger(MonthsUntil(DateValue(field("NextReview")), now));
  field("MonthsUntilBreakOrExpiry")
      .SetAsInteger(MonthsUntil(DateValue(field("EarliestOfBreakAndExpiry")), now));

  // Remembers whether the rent differs from the stored one, for cdScheduleAfterPost to refresh the
  // portfolio percentages. A null old value leaves the flag as it was.
  const TVariant oldRent = field("CurrentRent").OldValue();
  if (!oldRent.IsNull()) FUpdateRentPercentage = oldRent != field("CurrentRent").Value();

  const std::string tenantUpper = AnsiUpperCase(text("TenantName"));
  const bool noRent = num("CurrentRent") == 0;
  // Without rent, "VACANT" or "VACANCY" anywhere in the tenant name marks the row vacant, while
  // "VOID" must be the whole name, since it could be part of an ordinary one. A row already marked
  // vacant is not unmarked here.
  if (noRent &&
      (tenantUpper.find("VACANT") != std::string::npos || tenantUpper.find("VACANCY") != std::string::npos))
    field("Vacant").SetAsBoolean(true);
  if (noRent && tenantUpper == "VOID") field("Vacant").SetAsBoolean(true);
  // Turns a null into an explicit false, so the field has a value after posting.
  if (!field("Vacant").AsBoolean()) field("Vacant").SetAsBoolean(false);

  if (text("TenantDisplayName").empty()) {
    SetTextCut(field("TenantDisplayName"), text("TenantName"));
    NoteUsedField(FUsedStringFields, "TenantDisplayName");
  }
  if (text("LandlordDisplayName").empty()) {
    // The second line overwrites the first, so LandlordName wins when both names are present and
    // UnitLandlordName is the fallback.
    if (!text("UnitLandlordName").empty()) SetTextCut(field("LandlordDisplayName"), text("UnitLandlordName"));
    if (!text("LandlordName").empty()) SetTextCut(field("LandlordDisplayName"), text("LandlordName"));
    if (!text("LandlordDisplayName").empty()) NoteUsedField(FUsedStringFields, "LandlordDisplayName");
  }

  // Joins property, unit and the other party of the lease. In the landlord view, property "Mill
  // House", unit "Unit 2" and tenant "Tenant A" give "Mill House: Unit 2 - Tenant A". The tenant
  // view ends with the landlord instead. For a single property the unit name stands alone at the
  // front, as the property name would repeat on each row.
  std::string display;
  if (SingleProperty) {
    display = text("UnitName");
  } else {
    display = text("PropertyName");
    if (!display.empty() && !text("UnitName").empty()) display += ": " + text("UnitName");
  }
  if (!display.empty()) {
    SetTextCut(field("UnitDisplayName"), display);
    display += " - ";
  }
  if (FLandlordOrTenantView == ltvTenant)
    display += text("LandlordName");
  else if (FLandlordOrTenantView == ltvLandlord)
    display += text("TenantName");
  if (!display.empty()) {
    SetTextCut(field("UnitDisplayName"), display);
    NoteUsedField(FUsedStringFields, "UnitDisplayName");
  }

  // Rows that carry no answer are taken as upwards only; a stored answer stays.
  if (field("UpwardsOnlyReviews").IsNull()) field("UpwardsOnlyReviews").SetAsBoolean(true);

  // Both functions read fields of this same row, so Vacant and EarliestOfBreakAndExpiry have to be
  // final by now.
  SetTextCut(field("ActionFlag"), GetActionFlag());
  if (!text("ActionFlag").empty()) NoteUsedField(FUsedStringFields, "ActionFlag");
  field("YearsToNextBreak").SetAsFloat(GetYearsToNextBreak());
  if (num("YearsToNextBreak") != 0) NoteUsedField(FUsedFloatFields, "YearsToNextBreak");

  for (const char* name : {"ConditionRisk", "CreditRisk", "DandBFinancialStrength"})
    if (text(name).empty()) field(name).SetAsString("n/a");

  // Placed after the figures based on rent alone, and before the weighted figures and the bands,
  // which therefore see the rent including costs.
  if (num("GrossRent") != 0) field("CurrentRent").SetAsFloat(num("GrossRent") + num("CarryingCosts"));

  const std::string landAndTenant = text("LandT1954");
  if (!landAndTenant.empty()) {
    // The comparison ignores case. "Outside" sets "T" and false; other text that is not empty
    // counts as inside and sets "F" and true. An empty value leaves both fields untouched.
    const bool outside = SameText(landAndTenant, "Outside");
    field("Outside1954Act").SetAsString(outside ? "T" : "F");
    field("Inside1954Act").SetAsBoolean(!outside);
  }

  // A missing or zero share is taken as full ownership. With 50 percent owned, a rent of 120 gives
  // a weighted rent of 60.
  if (num("Property_PercentageOwned") == 0) field("Property_PercentageOwned").SetAsFloat(100);
  const double share = num("Property_PercentageOwned") / 100;
  static const std::pair<const char*, const char*> kWeighted[] = {
      {"WeightedRent", "CurrentRent"},          {"WeightedERV", "ERV"},
      {"WeightedReversion", "PotentialUplift"}, {"WeightedContractedRent", "ContractedRent"},
      {"WeightedAreaSqM", "AreaSqM"},           {"WeightedAreaSqFt", "AreaSqFt"},
      {"WeightedGrossRent", "GrossRent"},       {"WeightedCarryingCosts", "CarryingCosts"},
      {"WeightedHeadRent", "Property_HeadRent"}};
  for (const auto& [weighted, value] : kWeighted) field(weighted).SetAsFloat(num(value) * share);

  // Comes last because GetDataQuality counts filled fields, including those set above.
  if (!FDontDoAdditionalProcessing) {
    AssignRentBand();
    AssignExpiryBand();
    field("DataQuality").SetAsInteger(GetDataQuality());
  }
}

// Reports the change and refreshes the portfolio percentages when the rent has changed. The posts
// that BuildAdditionalData makes return at the first line, because it sets FDontDoBeforePost, so
// the two methods do not call each other endlessly. During loading the flag is kept for a later
// post.
void TdmdPropertyDataset::cdScheduleAfterPost(TDataSet&) {
  if (FDontDoBeforePost || FDontDoAdditionalProcessing) return;
  if (!FBuildingAdditionalData) SendDataHasChangedMessage();
  if (FUpdateRentPercentage && !LoadingData) {
    FUpdateRentPercentage = false;
    if (!FBuildingAdditionalData) BuildAdditionalData();
  }
}

// ---- per-row figures ---------------------------------------------------------------------

std::string TdmdPropertyDataset::GetActionFlag() const {
  if (ScheduleField("Vacant").AsBoolean()) return "Vacant";
  // Part of the text is enough, but case counts. ActionFlagDisplayText below instead compares the
  // whole tenure without regard to case.
  if (ScheduleField("Tenure").AsString().find("Freehold") != std::string::npos) return "Freehold";
  const double now = Now();
  const double earliest = DateValue(ScheduleField("EarliestOfBreakAndExpiry"));
  if (earliest != 0) {
    if (earliest <= now) return "HoldingOver";
    if (earliest < AddPeriodsToDate(12, 1, now)) return "Exit12";
    if (earliest < AddPeriodsToDate(24, 1, now)) return "Exit24";
    if (earliest < AddPeriodsToDate(36, 1, now)) return "Exit36";
  }
  const double review = DateValue(ScheduleField("NextReview"));
  if (review != 0) {
    if (review <= now) return "OutstandingReview";
    if (review < AddPeriodsToDate(12, 1, now)) return "Review12";
    if (review < AddPeriodsToDate(24, 1, now)) return "Review24";
    if (review < AddPeriodsToDate(36, 1, now)) return "Review36";
  }
  return "None";
}

// The tenure overrides the stored flag for display. Text that merely contains "Freehold" does not
// match here and shows the flag.
std::string TdmdPropertyDataset::ActionFlagDisplayText(const std::string& tenure, const std::string& flag) {
  const std::string upper = AnsiUpperCase(tenure);
  if (upper == "FREEHOLD") return "Freehold";
  if (upper == "MIXED") return "Mixed";
  return flag;
}

double TdmdPropertyDataset::GetYearsToNextBreak() const {
  const double now = Now();
  const double earliest = DateValue(ScheduleField("EarliestOfBreakAndExpiry"));
  // The result is in fractional years: 730.5 days ahead give 2. A missing or past date gives 0,
  // which cdScheduleBeforePost does not note as used.
  return earliest > now ? (earliest - now) / 365.25 : 0.0;
}

// Starts at 50, adds points for key dates that are still ahead and for positive amounts, takes 10
// off when neither tenant nor landlord is named, adds one for each filled field and subtracts for
// age. The total can pass 100 on the way and is clamped only at the end.
int TdmdPropertyDataset::GetDataQuality() const {
  const double now = Now();
  auto num = [&](const char* name) { return ScheduleField(name).AsFloat(); };
  auto after = [&](const char* name) { return DateValue(ScheduleField(name)) > now; };
  int score = 50;
  if (after("NextReview")) score += 4;
  if (after("NextBreak")) score += 4;
  if (after("LeaseEnd")) score += 4;
  if (num("CurrentRent") > 0) score += 4;
  if (num("ERV") > 0) score += 7;
  if (num("AreaSqFt") > 0) score += 4;
  if (ScheduleField("TenantName").AsString().empty() && ScheduleField("LandlordName").AsString().empty())
    score -= 10;
  for (const TField* f : cdSchedule.Fields()) {
    // Only stored fields count. The score itself is skipped, or an earlier result would raise the
    // next one.
    if (f->FieldKind() != TFieldKind::fkData || SameText(f->FieldName(), "DataQuality")) continue;
    const TFieldType t = f->DataType();
    // One-character strings are passed over, and boolean fields match neither branch, so they add
    // nothing. Numbers and dates must be above zero to count.
    if ((t == TFieldType::ftString && f->Size() > 1) || t == TFieldType::ftWideString ||
        t == TFieldType::ftMemo) {
      if (!f->AsString().empty()) ++score;
    } else if (IsIntegerType(t) || t == TFieldType::ftFloat || t == TFieldType::ftDate ||
               t == TFieldType::ftDateTime) {
      if (!f->IsNull() && f->AsFloat() > 0) ++score;
    }
  }
  const double updated = DateValue(ScheduleField("DataLastUpdated"));
  // One point is lost for each full 12 days since the last update: 30 days cost 2 and 60 days cost
  // 5. Without an update date nothing is subtracted.
  if (updated > 0) score -= static_cast<int>(std::trunc((now - updated) / 12));
  return std::clamp(score, 0, 100);
}

// ---- whole-schedule edits ------------------------------------------------------------------

void TdmdPropertyDataset::SetPSMandPSF() {
  if (!cdSchedule.Active()) return;
  ControlsSuspended suspend(cdSchedule);
  try {
    ForEachRow(cdSchedule, [&] {
      cdSchedule.Edit();
      FillAreaFromOther(cdSchedule);
      // The rent divided by the zone A rate gives the area: 50,000 at 100 gives 500. That area and
      // rate also fill AreaSqFt and Ratepsf where they are zero. This happens before
      // FillPerAreaRates, which then keeps the zone A rate because it is no longer zero.
      const double zoneA = ScheduleField("ZoneARate").AsFloat();
      if (zoneA != 0) {
        TField& itza = ScheduleField("AreaITZA");
        if (itza.AsFloat() == 0) itza.SetAsFloat(ScheduleField("CurrentRent").AsFloat() / zoneA);
        if (ScheduleField("AreaSqFt").AsFloat() == 0) ScheduleField("AreaSqFt").SetAsFloat(itza.AsFloat());
        if (ScheduleField("Ratepsf").AsFloat() == 0) ScheduleField("Ratepsf").SetAsFloat(zoneA);
      }
      FillPerAreaRates(*this, cdSchedule, ScheduleField("CurrentRent").AsFloat());
      cdSchedule.Post();
    });
  } catch (...) {
    // Drops the half-edited row and passes the error on. Rows posted before the failure keep their
    // new values.
    cdSchedule.Cancel();
    cdSchedule.First();
    throw;
  }
  cdSchedule.First();
}

void TdmdPropertyDataset::BuildAdditionalData() {
  if (!cdSchedule.Active()) return;
  // Switched on before the total is read, since the sum comes from the TotalRent aggregate. If
  // that aggregate does not exist, the total is 0 and the percentages are skipped.
  cdSchedule.SetAggregatesActive(true);
  FDataHasChangedAfterLoading = false;
  const TAggregate* totalRentAggregate = cdSchedule.Aggregates().Find("TotalRent");
  const double total = totalRentAggregate ? CleanStrToFloat(totalRentAggregate->Value().AsString()) : 0.0;

  FlagScope building(FBuildingAdditionalData, true);
  // These posts only store derived figures. With the row rules off, they neither recalculate the
  // row nor come back here through cdScheduleAfterPost.
  FlagScope noRules(FDontDoBeforePost, true);
  const TBookmark here = cdSchedule.GetBookmark();
  ControlsSuspended suspend(cdSchedule);
  try {
    ForEachRow(cdSchedule, [&] {
      const double rent = ScheduleField("CurrentRent").AsFloat();
      // A rent of 25,000 in a total of 200,000 gives 12.5. The total is read once before the loop,
      // which holds because the loop does not change any rent. Rows without rent are not edited.
      if (total != 0 && rent != 0) {
        cdSchedule.Edit();
        ScheduleField("RentPercentageOfPortfolio").SetAsFloat(rent / total * 100);
        cdSchedule.Post();
        NoteUsedField(FUsedFloatFields, "RentPercentageOfPortfolio");
      }
      // A null share is set to full ownership, where each weighted figure equals its source, so
      // the values are copied. It has to be done here because the row rules are off for these
      // posts.
      if (ScheduleField("Property_PercentageOwned").IsNull()) {
        cdSchedule.Edit();
        ScheduleField("Property_PercentageOwned").SetAsFloat(100);
        static const std::pair<const char*, const char*> kCopies[] = {
            {"WeightedRent", "CurrentRent"},
            {"WeightedERV", "ERV"},
            {"WeightedReversion", "PotentialUplift"},
            {"WeightedAreaSqFt", "AreaSqFt"},
            {"WeightedAreaSqM", "AreaSqM"},
            {"WeightedCarryingCosts", "CarryingCosts"},
            {"WeightedContractedRent", "ContractedRent"},
            {"WeightedGrossRent", "GrossRent"}};
        for (const auto& [weighted, value] : kCopies)
          ScheduleField(weighted).AssignValue(ScheduleField(value));
        cdSchedule.Post();
      }
    });
  } catch (...) {
    cdSchedule.Cancel();
    if (cdSchedule.BookmarkValid(here)) cdSchedule.GotoBookmark(here);
    throw;
  }
  if (cdSchedule.BookmarkValid(here)) cdSchedule.GotoBookmark(here);
}

void TdmdPropertyDataset::DoAdditionalProcessing() {
  BuildAdditionalData();
  BuildAllRentBands("Standard");
  BuildAllExpiryBands("Standard");
}

TAveUnexpTermRecord TdmdPropertyDataset::GetAverageUnexpiredTerm() {
  TAveUnexpTermRecord result;
  const TAggregate* totalRentAggregate = cdSchedule.Aggregates().Find("TotalRent");
  const std::string totalText = totalRentAggregate ? totalRentAggregate->Value().AsString() : "";
  const double total = CleanStrToFloat(totalText);
  if (!cdSchedule.Active() || totalText == "0" || total == 0) return result;
  const double now = Now();
  const TBookmark here = cdSchedule.GetBookmark();
  ControlsSuspended suspend(cdSchedule);
  double toLeaseEnd = 0;
  double toEarliest = 0;
  try {
    for (cdSchedule.First(); !cdSchedule.Eof(); cdSchedule.Next()) {
      const double weight = ScheduleField("CurrentRent").AsFloat() / total;
      // A vacant row adds no time, although its rent, if it has one, remains part of the total.
      // Dates already past likewise add nothing.
      if (ScheduleField("Vacant").AsBoolean()) continue;
      const double leaseEnd = DateValue(ScheduleField("LeaseEnd"));
      const double earliest = DateValue(ScheduleField("EarliestOfBreakAndExpiry"));
      if (leaseEnd > now) toLeaseEnd += (leaseEnd - now) * weight;
      if (earliest > now) toEarliest += (earliest - now) * weight;
    }
  } catch (const std::exception&) {
    // the sums reached so far stand
  }
  if (cdSchedule.BookmarkValid(here)) cdSchedule.GotoBookmark(here);
  result.LeaseEnd = toLeaseEnd / 365.25;
  result.EarliestOfLEandB = toEarliest / 365.25;
  return result;
}

// Treats breaks before the given day as no longer available: for those rows of the copy the
// earliest date becomes the lease end. A break on the day itself is left alone.
void TdmdPropertyDataset::ReCalcScheduleCopyEarliestOfBreakAndExpiry(TDateTime dateToUse) {
  if (!cdScheduleCopy.Active()) return;
  cdScheduleCopy.SetIndexFieldNames("NextBreak");
  const double limit = std::trunc(dateToUse);
  TField& nextBreak = cdScheduleCopy.FieldByName("NextBreak");
  TField& earliest = cdScheduleCopy.FieldByName("EarliestOfBreakAndExpiry");
  bool before = true;
  ForEachRow(cdScheduleCopy, [&] {
    // The rows are sorted by NextBreak, so the first one at or past the limit ends the changes for
    // all that follow. The edits do not touch the sort field, so rows keep their place during the
    // walk.
    before = before && std::trunc(DateValue(nextBreak)) < limit;
    if (!before) return;
    cdScheduleCopy.Edit();
    earliest.AssignValue(cdScheduleCopy.FieldByName("LeaseEnd"));
    cdScheduleCopy.Post();
  });
  cdScheduleCopy.SetIndexFieldNames("");
}

// Overwrites the answer on every row, including those stored earlier, whereas cdScheduleBeforePost
// only fills in a missing one.
void TdmdPropertyDataset::SetUpwardsOnlyForAllRecords(bool value) {
  if (!cdSchedule.Active()) return;
  ControlsSuspended suspend(cdSchedule);
  ForEachRow(cdSchedule, [&] {
    cdSchedule.Edit();
    ScheduleField("UpwardsOnlyReviews").SetAsBoolean(value);
    cdSchedule.Post();
  });
}

void TdmdPropertyDataset::UpdateLatAndLongForProperty(const std::string& propertyName,
                                                      const std::string& latitude,
                                                      const std::string& longitude) {
  if (!cdSchedule.Active()) return;
  MakeLookupClone();
  // The range limits the walk to the rows of this one property, each of which gets the same
  // coordinates. The edited fields are not the one the range is set on, so no row drops out
  // midway. It is cancelled afterwards so that later uses of cdScheduleUtils see all rows.
  cdScheduleUtils.SetRange({propertyName}, {propertyName});
  ForEachRow(cdScheduleUtils, [&] {
    cdScheduleUtils.Edit();
    cdScheduleUtils.FieldByName("Latitude").SetAsString(latitude);
    cdScheduleUtils.FieldByName("Longitude").SetAsString(longitude);
    cdScheduleUtils.Post();
  });
  cdScheduleUtils.CancelRange();
}

// Nothing is changed by hand; editing and posting makes the row rules run again. This matters
// after a change to something they read from the module, such as SingleProperty or the landlord or
// tenant view, both of which shape UnitDisplayName.
void TdmdPropertyDataset::RePostAllRows() {
  if (!cdSchedule.Active()) return;
  ControlsSuspended suspend(cdSchedule);
  ForEachRow(cdSchedule, [&] {
    cdSchedule.Edit();
    cdSchedule.Post();
  });
}
