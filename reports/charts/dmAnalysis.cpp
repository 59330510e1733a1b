/*
 * Reads tenancy figures from the model into TAnalysisRow values, writes those to client datasets
 * and reads them back for the charts and the grid. A property build first fills
 * cdEstateAnalysisByTenancy as a scratch table, then copies its rows to the caller's dataset. A
 * portfolio build repeats this per property and afterwards replaces the percentage shares, as its
 * totals differ. Empty fields carry meaning between writer and reader, so AppendRow and ReadRows
 * have to change together. The classification methods share cdClassification, where the estate
 * versions add to what is there and the portfolio versions start afresh.
 */
#include "reports/charts/dmAnalysis.h"

#include <cmath>

#include "common/ORULib.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FigureFormat.h"

namespace {

constexpr const char* kRentFormat = FigureFormat::Money;

// Rounds to four decimals by scaling: 33.333333 becomes 333333.33, then 333333, then 33.3333. The
// rounding follows the current floating-point mode, by default halves to even.
double Round4(double AValue) { return std::nearbyint(AValue * 10000.0) / 10000.0; }

// Disables a dataset's controls for a scope, enabling them again on the way out.
class TControlsOff {
 public:
  // The destructor makes the matching call, so the controls come back on an early return or an
  // exception too.
  explicit TControlsOff(TDataSet& ADataSet) : FDataSet(ADataSet) { FDataSet.DisableControls(); }
  ~TControlsOff() { FDataSet.EnableControls(); }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

 private:
  // Held by reference, so the dataset has to outlive the guard.
  TDataSet& FDataSet;
};

// The tenancy's value in the property's last scenario of its valuation type.
double LastValueOf(TORUEstate& AEstate, TORUTenancy& ATenancy, TORUScenarioRecords& ARecords) {
  const bool dcf = AEstate.ValuationType() == vtDCF;
  // A valuation type other than these two gives no scenario, and the value is then 0.
  TORUScenario* scenario = dcf ? AEstate.LastDCFScenario()
                               : (AEstate.ValuationType() == vtTrad ? AEstate.LastTradScenario() : nullptr);
  if (!scenario) return 0;
  const TORUCFDataRecord* record = ARecords.Find(*scenario, &ATenancy);
  if (!record) return 0;
  if (dcf) return record->DCFValueWithoutPurchaseCosts();
  // A record without a traditional valuation object counts as 0, the same result as having no
  // record.
  return record->TradValuationObject() ? record->TradValuationObject()->GetTotalValue() : 0;
}

// The next break on or after the file's valuation date; 0 when none.
TDateTime NextBreakOf(TORUTenancy& ATenancy) {
  const TDateTime next = ATenancy.NextBreakClause();
  TORUGlobalValuationSettings* global = ATenancy.GlobalValuationSettings();
  // Whole days are compared, so the time of day can't drop a break on the valuation date itself: a
  // break at 45000.0 against a valuation at 45000.6 is kept. With no settings object the break
  // passes unchecked.
  if (next > 0 && global && std::floor(next) < std::floor(global->ValuationDate())) return 0;
  return next;
}

// Gives the denominator for the rent shares of a single property. For a leasehold the annual
// ground rent is added to the contracted total when the caller asks for it.
double RentOfTenanciesOf(TORUHoldingObject& AObject, bool AAddBackGroundRent) {
  double rent = AObject.GetTotalCurrentContractedRent(true).ToDouble();
  if (AAddBackGroundRent && AObject.IsLeasehold()) rent += AObject.GetGroundRentPA();
  return rent;
}

// Gathers the figures of one tenancy without touching a dataset. The two totals are the
// denominators of the shares; where one is zero or less, the shares based on it keep their default
// of 0 instead of dividing.
TAnalysisRow RowOf(TORUEstate& AProperty, TORUTenancy& ATenancy, int APropertyIndex, double ATotalRent,
                   double ATotalERV, TORUScenarioRecords& ARecords) {
  TAnalysisRow row;
  row.PKField = ATenancy.ORUID();
  row.Covenant =
      ATenancy.CovenantStrengthDescription.empty() ? "Not Set" : ATenancy.CovenantStrengthDescription;
  // The weight follows the description: without one it is 0, whatever weight the tenancy holds.
  row.CovenantWeight = ATenancy.CovenantStrengthDescription.empty() ? 0 : ATenancy.CovenantStrengthWeight;
  if (TORUTenancyValuationSettings* set = ATenancy.TenValSets()) row.ValuationGroup = set->DisplayName();
  row.Unit = ATenancy.UnitAddressName;
  row.Vacant = ATenancy.CurrentlyVacant();
  row.Tenant = row.Vacant ? "VACANT" : ATenancy.TenantName;
  row.Area = ATenancy.AccommodationTotalArea();
  row.ReviewPatternYears = ATenancy.ReviewPatternInYears();
  row.ERV = ATenancy.ERV() ? ATenancy.ERV()->AmountUnweighted().ToDouble() : 0;
  // An ERV of 25,000 in a total of 75,000 gives 33.3333.
  if (ATotalERV > 0) row.ERVPercentage = Round4(row.ERV / ATotalERV * 100);
  if (!row.Vacant) {
    row.Rent = ATenancy.CurrentRentPA().ToDouble();
    if (ATotalRent > 0) row.RentPercentage = Round4(row.Rent / ATotalRent * 100);
  }
  row.PropertyName = AProperty.DisplayName();
  // The caller counts from 0 and the row shows numbers from 1, so the first property is 1.
  row.PropertyIndex = APropertyIndex + 1;
  const TDateTime breakDate = NextBreakOf(ATenancy);
  if (!row.Vacant) {
    // A vacant unit has no earliest break or expiry, so no years remaining.
    const TDateTime earliest = breakDate != 0 ? breakDate : ATenancy.LeaseEnd();
    // Counted from the valuation date, as every other figure of the valuation.
    const TORUGlobalValuationSettings* global =
        static_cast<TORUCashFlowObject&>(ATenancy).GlobalValuationSettings();
    const TDateTime valuationDate = global ? global->ValuationDate() : 0;
    // Whole months divided by 12 give fractional years: 30 months are 2.5. The current time stands
    // in when there is no valuation date, and an end before the starting month gives a negative
    // number.
    row.YearsRemaining =
        WholeCalendarMonthsBetween(valuationDate > 0 ? valuationDate : Now(), earliest) / 12.0;
    row.HasYearsRemaining = true;
  }
  // The rent share times the years left, so that adding up the rows gives an average weighted by
  // rent. With 30,000 of 120,000 and 8 years the row contributes 2. A vacant unit has rent 0 and
  // contributes nothing.
  if (ATotalRent > 0) row.WeightedLeaseRemainder = row.Rent / ATotalRent * row.YearsRemaining;
  // The area check prevents a division by zero; without an area the rate stays 0 and AppendRow
  // leaves its field empty.
  if (!row.Vacant && row.Area > 0) row.Rentpsu = row.Rent / row.Area;
  if (row.Area > 0) row.ERVpsu = Round4(ATenancy.GetERVPSF());
  row.LastValue = LastValueOf(AProperty, ATenancy, ARecords);
  if (TORUAddress* address = AProperty.BS7666Address()) {
    row.Town = address->Town;
    row.PostCode = address->PostCode;
  }
  // A vacant unit keeps zero dates here, which SetDate later turns into empty fields.
  if (!row.Vacant) {
    row.LeaseStart = ATenancy.LeaseStart();
    row.LeaseEnd = ATenancy.LeaseEnd();
    row.NextBreak = breakDate;  // the schedule carries no next review
  }
  return row;
}

// Leaves the field of the newly appended record unset for a zero date, since writing 0 would store
// a real day from the start of the calendar.
void SetDate(TField& AField, TDateTime AValue) {
  if (AValue > 0) AField.SetAsDateTime(AValue);
}

// Writes one row as a new record. Skipping a field is deliberate: Rent is left empty for a vacant
// unit and YearsRemaining when there is none, and ReadRows rebuilds the two flags from just that.
// Writing a 0 there would turn a vacant unit into a let one paying no rent.
void AppendRow(TClientDataSet& ADataSet, const TAnalysisRow& ARow) {
  ADataSet.Append();
  ADataSet.FieldByName("PKField").SetAsString(ARow.PKField);
  ADataSet.FieldByName("PropertyName").SetAsString(ARow.PropertyName);
  ADataSet.FieldByName("PropertyIndex").SetAsInteger(ARow.PropertyIndex);
  ADataSet.FieldByName("Unit").SetAsString(ARow.Unit);
  ADataSet.FieldByName("Tenant").SetAsString(ARow.Tenant);
  if (!ARow.Vacant) ADataSet.FieldByName("Rent").SetAsCurrency(Currency::FromDouble(ARow.Rent));
  ADataSet.FieldByName("ERV").SetAsCurrency(Currency::FromDouble(ARow.ERV));
  if (!ARow.Vacant) ADataSet.FieldByName("RentPercentage").SetAsFloat(ARow.RentPercentage);
  ADataSet.FieldByName("ERVPercentage").SetAsFloat(ARow.ERVPercentage);
  ADataSet.FieldByName("Area").SetAsFloat(ARow.Area);
  ADataSet.FieldByName("Covenant").SetAsString(ARow.Covenant);
  ADataSet.FieldByName("CovenantWeight").SetAsInteger(ARow.CovenantWeight);
  if (ARow.HasYearsRemaining) ADataSet.FieldByName("YearsRemaining").SetAsFloat(ARow.YearsRemaining);
  ADataSet.FieldByName("ValuationGroup").SetAsString(ARow.ValuationGroup);
  if (ARow.Rentpsu != 0) ADataSet.FieldByName("Rentpsu").SetAsCurrency(Currency::FromDouble(ARow.Rentpsu));
  ADataSet.FieldByName("ERVpsu").SetAsCurrency(Currency::FromDouble(ARow.ERVpsu));
  ADataSet.FieldByName("WeightedLeaseRemainder").SetAsFloat(ARow.WeightedLeaseRemainder);
  ADataSet.FieldByName("LastValue").SetAsCurrency(Currency::FromDouble(ARow.LastValue));
  SetDate(ADataSet.FieldByName("LeaseStart"), ARow.LeaseStart);
  SetDate(ADataSet.FieldByName("LeaseEnd"), ARow.LeaseEnd);
  SetDate(ADataSet.FieldByName("NextReview"), ARow.NextReview);
  SetDate(ADataSet.FieldByName("NextBreak"), ARow.NextBreak);
  ADataSet.FieldByName("PostCode").SetAsString(ARow.PostCode);
  ADataSet.FieldByName("Town").SetAsString(ARow.Town);
  ADataSet.FieldByName("ReviewPatternYears").SetAsFloat(ARow.ReviewPatternYears);
  ADataSet.Post();
}

// Passes over null entries, so a function that counts its calls numbers the estates found, not the
// positions in the portfolio.
template <class AFn>
void ForEachEstate(TORUPortfolio& APortfolio, AFn AFunction) {
  for (int i = 0; i < APortfolio.NumberOfProperties(); ++i)
    if (TORUEstate* estate = APortfolio.GetEstate(i)) AFunction(*estate);
}

}  // namespace

// Takes the difference of the calendar months alone: from 31 January 2024 to 1 March 2025 is 12 +
// 2 = 14, although the days are nearly reversed.
int WholeCalendarMonthsBetween(TDateTime AFrom, TDateTime ATo) {
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  DecodeDate(AFrom, y1, m1, d1);
  DecodeDate(ATo, y2, m2, d2);
  return (y2 - y1) * 12 + (m2 - m1);
}

// Defines the fields only. The datasets stay closed until a build or EnsureClassification creates
// them.
TdmdKestroAnalysis::TdmdKestroAnalysis() {
  DefineAnalysisFields(cdEstateAnalysisByTenancy);
  cdClassification.AddField(TFieldType::ftString, "PKField", 15);
  cdClassification.AddField(TFieldType::ftString, "Classification", 50);
  cdClassification.AddField(TFieldType::ftInteger, "Units");
  cdClassification.AddField(TFieldType::ftFloat, "Total");
}

// The names here are the ones AppendRow and ReadRows look up, so a field renamed or added has to
// be changed in all three places.
void TdmdKestroAnalysis::DefineAnalysisFields(TClientDataSet& c) {
  c.AddField(TFieldType::ftString, "PKField", 15).SetVisible(false);
  c.AddField(TFieldType::ftString, "PropertyName", 50).SetDisplayLabel("Property");
  c.AddField(TFieldType::ftInteger, "PropertyIndex").SetDisplayLabel("Prop Index");
  c.AddField(TFieldType::ftString, "Unit", 50);
  c.AddField(TFieldType::ftString, "Tenant", 50);
  c.AddField(TFieldType::ftCurrency, "Rent").SetDisplayFormat(kRentFormat);
  c.AddField(TFieldType::ftCurrency, "ERV").SetDisplayFormat(kRentFormat);
  c.AddField(TFieldType::ftFloat, "RentPercentage").SetDisplayLabel("Rent %");
  c.AddField(TFieldType::ftFloat, "ERVPercentage").SetDisplayLabel("ERV %");
  c.AddField(TFieldType::ftFloat, "Area");
  c.AddField(TFieldType::ftString, "Covenant", 50);
  c.AddField(TFieldType::ftInteger, "CovenantWeight").SetDisplayLabel("Covenant Weight");
  c.AddField(TFieldType::ftFloat, "YearsRemaining").SetDisplayLabel("Years Remaining");
  c.AddField(TFieldType::ftString, "ValuationGroup", 50).SetDisplayLabel("Valuation Group");
  c.AddField(TFieldType::ftCurrency, "Rentpsu").SetDisplayLabel("Rent psu");
  c.AddField(TFieldType::ftCurrency, "ERVpsu").SetDisplayLabel("ERV psu");
  c.AddField(TFieldType::ftFloat, "WeightedLeaseRemainder");
  c.AddField(TFieldType::ftCurrency, "LastValue").SetDisplayLabel("Value");
  for (const char* name : {"LeaseStart", "LeaseEnd", "NextReview", "NextBreak"})
    c.AddField(TFieldType::ftDateTime, name);
  c.AddField(TFieldType::ftString, "PostCode", 10);
  c.AddField(TFieldType::ftString, "Town", 50);
  c.AddField(TFieldType::ftFloat, "ReviewPatternYears");
}

// Copies the records out in dataset order, moving the cursor and leaving it on the first record. A
// closed dataset gives an empty list.
std::vector<TAnalysisRow> TdmdKestroAnalysis::ReadRows(TDataSet& d) {
  std::vector<TAnalysisRow> rows;
  if (!d.Active()) return rows;
  for (d.First(); !d.Eof(); d.Next()) {
    TAnalysisRow r;
    r.PKField = d.FieldByName("PKField").AsString();
    r.PropertyName = d.FieldByName("PropertyName").AsString();
    r.PropertyIndex = d.FieldByName("PropertyIndex").AsInteger();
    r.Unit = d.FieldByName("Unit").AsString();
    r.Tenant = d.FieldByName("Tenant").AsString();
    // An empty rent is the mark of a vacant unit; the tenant text "VACANT" is not consulted.
    r.Vacant = d.FieldByName("Rent").IsNull();
    r.Rent = d.FieldByName("Rent").AsFloat();
    r.ERV = d.FieldByName("ERV").AsFloat();
    r.RentPercentage = d.FieldByName("RentPercentage").AsFloat();
    r.ERVPercentage = d.FieldByName("ERVPercentage").AsFloat();
    r.Area = d.FieldByName("Area").AsFloat();
    r.Covenant = d.FieldByName("Covenant").AsString();
    r.CovenantWeight = d.FieldByName("CovenantWeight").AsInteger();
    r.HasYearsRemaining = !d.FieldByName("YearsRemaining").IsNull();
    r.YearsRemaining = d.FieldByName("YearsRemaining").AsFloat();
    r.ValuationGroup = d.FieldByName("ValuationGroup").AsString();
    r.Rentpsu = d.FieldByName("Rentpsu").AsFloat();
    r.ERVpsu = d.FieldByName("ERVpsu").AsFloat();
    r.WeightedLeaseRemainder = d.FieldByName("WeightedLeaseRemainder").AsFloat();
    r.LastValue = d.FieldByName("LastValue").AsFloat();
    r.LeaseStart = d.FieldByName("LeaseStart").AsDateTime();
    r.LeaseEnd = d.FieldByName("LeaseEnd").AsDateTime();
    r.NextReview = d.FieldByName("NextReview").AsDateTime();
    r.NextBreak = d.FieldByName("NextBreak").AsDateTime();
    r.PostCode = d.FieldByName("PostCode").AsString();
    r.Town = d.FieldByName("Town").AsString();
    r.ReviewPatternYears = d.FieldByName("ReviewPatternYears").AsFloat();
    rows.push_back(std::move(r));
  }
  d.First();
  return rows;
}

// Uses a records object of its own for the call, whereas the portfolio build shares one among its
// properties.
void TdmdKestroAnalysis::BuildTenancyAnalysisForProperty(TORUEstate& AProperty, TClientDataSet& ADataSet,
                                                         int APropertyIndex) {
  TORUScenarioRecords records;  // no run in the build
  AppendPropertyRows(AProperty, ADataSet, APropertyIndex, records);
}

// Builds the rows of one property in the scratch table, with shares against that property's
// totals, and copies them behind the rows ADataSet already has. The scratch table is emptied on
// each call, so afterwards it holds the last property only.
void TdmdKestroAnalysis::AppendPropertyRows(TORUEstate& AProperty, TClientDataSet& ADataSet,
                                            int APropertyIndex, TORUScenarioRecords& ARecords) {
  // Closing and creating again drops the rows of the previous property, which would otherwise be
  // copied a second time.
  cdEstateAnalysisByTenancy.Close();
  cdEstateAnalysisByTenancy.CreateDataSet();
  const double totalRent = RentOfTenanciesOf(AProperty, true);
  const double totalERV = AProperty.GetTotalERV().ToDouble();
  {
    // The inner block ends the guard before the scratch table is read back below.
    TControlsOff off(cdEstateAnalysisByTenancy);
    for (int i = 0; i < AProperty.GetNumberOfTenancies(); ++i)
      if (TORUTenancy* tenancy = AProperty.GetTenancy(i))
        AppendRow(cdEstateAnalysisByTenancy,
                  RowOf(AProperty, *tenancy, APropertyIndex, totalRent, totalERV, ARecords));
  }
  if (!ADataSet.Active()) {
    // Fields are defined only on a dataset that has neither definitions nor fields, so a caller's
    // own layout is kept and no name is added twice.
    if (ADataSet.FieldDefs().Count() == 0 && ADataSet.Fields().Count() == 0) DefineAnalysisFields(ADataSet);
    ADataSet.CreateDataSet();
  }
  TControlsOff off(ADataSet);
  const bool append = ADataSet.RecordCount() > 0;
  if (!append) ADataSet.EmptyDataSet();
  // ReadRows returns a complete list before the first append, so the loop doesn't depend on the
  // scratch table's cursor.
  for (const TAnalysisRow& row : ReadRows(cdEstateAnalysisByTenancy)) AppendRow(ADataSet, row);
}

// Works in two passes. The first appends the properties with shares of their own totals, the
// second overwrites these with shares of the portfolio: a rent of 20,000 is 40 in a property of
// 50,000, then 10 in a portfolio of 200,000. The second pass covers the whole dataset, including
// rows present before the call.
void TdmdKestroAnalysis::BuildTenancyAnalysisForPortfolio(TORUPortfolio& APortfolio,
                                                          TClientDataSet& ADataSet) {
  const double totalRent = APortfolio.GetTotalCurrentContractedRent(true).ToDouble();
  const double totalERV = APortfolio.GetTotalERV().ToDouble();
  // Raised once per estate handed over, which numbers the properties without gaps.
  int index = 0;
  TORUScenarioRecords records;  // the properties share their portfolio's scenario; no run in the build
  ForEachEstate(APortfolio,
                [&](TORUEstate& estate) { AppendPropertyRows(estate, ADataSet, index++, records); });
  TControlsOff off(ADataSet);
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next()) {
    ADataSet.Edit();
    // The rent share of a vacant unit stays empty, as AppendRow left it. With a total of zero the
    // shares of the first pass remain.
    if (totalRent > 0 && !ADataSet.FieldByName("Rent").IsNull())
      ADataSet.FieldByName("RentPercentage")
          .SetAsFloat(ADataSet.FieldByName("Rent").AsFloat() / totalRent * 100);
    if (totalERV > 0)
      ADataSet.FieldByName("ERVPercentage")
          .SetAsFloat(ADataSet.FieldByName("ERV").AsFloat() / totalERV * 100);
    ADataSet.Post();
  }
  ADataSet.First();
}

// A holding object of another type leaves the dataset untouched.
void TdmdKestroAnalysis::BuildTenancyAnalysis(TORUHoldingObject& AObject, TClientDataSet& ADataSet) {
  if (auto* portfolio = dynamic_cast<TORUPortfolio*>(&AObject))
    BuildTenancyAnalysisForPortfolio(*portfolio, ADataSet);
  else if (auto* estate = dynamic_cast<TORUEstate*>(&AObject))
    BuildTenancyAnalysisForProperty(*estate, ADataSet, 0);
}

// ---- classification rows ----------------------------------------------------------------
void TdmdKestroAnalysis::EnsureClassification(bool ARecreate) {
  // True discards earlier rows; false only makes sure the dataset is open. The estate methods pass
  // false because the portfolio methods call them in a loop and the rows must add up.
  if (ARecreate || !cdClassification.Active()) {
    cdClassification.Close();
    cdClassification.CreateDataSet();
  }
}

// Adds one tenancy to a row. With ASumByName the row of that name is reused whatever its letter
// case, keeping the spelling first stored; without it a new row is made even for a repeated name.
// Two tenancies with 100 and 250 under one covenant end as Units 2, Total 350.
void TdmdKestroAnalysis::AddClassification(const std::string& AClassification, double ATotal,
                                           bool ASumByName) {
  if (ASumByName && cdClassification.Locate("Classification", TVariant(AClassification),
                                            TLocateOptions{TLocateOption::loCaseInsensitive})) {
    cdClassification.Edit();
  } else {
    cdClassification.Append();
    cdClassification.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    cdClassification.FieldByName("Classification").SetAsString(AClassification);
    // New rows start at zero so that the additions below serve both the new and the found row.
    cdClassification.FieldByName("Units").SetAsInteger(0);
    cdClassification.FieldByName("Total").SetAsFloat(0);
  }
  cdClassification.FieldByName("Units").SetAsInteger(cdClassification.FieldByName("Units").AsInteger() + 1);
  cdClassification.FieldByName("Total").SetAsFloat(cdClassification.FieldByName("Total").AsFloat() + ATotal);
  cdClassification.Post();
}

namespace {
// The controls are off for the tenancies of one estate and come back on between estates.
template <class AFn>
void ForEachTenancy(TORUEstate& AEstate, TDataSet& ADataSet, AFn AFunction) {
  TControlsOff off(ADataSet);
  for (int i = 0; i < AEstate.GetNumberOfTenancies(); ++i)
    if (TORUTenancy* tenancy = AEstate.GetTenancy(i)) AFunction(*tenancy);
}
}  // namespace

// Names are not merged, so two tenancies with the same display name keep separate rows.
void TdmdKestroAnalysis::AddAreaAnalysisForEstate(TORUEstate& AEstate) {
  EnsureClassification(false);
  ForEachTenancy(AEstate, cdClassification, [&](TORUTenancy& t) {
    AddClassification(t.DisplayName(), t.AccommodationTotalArea(), false);
  });
}
// Clears the rows once, before the loop; the estate calls then pile up theirs. The other portfolio
// methods work in the same way.
void TdmdKestroAnalysis::AddAreaAnalysisForPortfolio(TORUPortfolio& APortfolio) {
  EnsureClassification(true);
  ForEachEstate(APortfolio, [&](TORUEstate& e) { AddAreaAnalysisForEstate(e); });
}
void TdmdKestroAnalysis::AddERVAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate) {
  EnsureClassification(false);
  ForEachTenancy(AEstate, cdClassification,
                 [&](TORUTenancy& t) { AddClassification(t.DisplayName(), t.GetERVAtDate(ADate), false); });
}
void TdmdKestroAnalysis::AddERVAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate) {
  EnsureClassification(true);
  ForEachEstate(APortfolio, [&](TORUEstate& e) { AddERVAnalysisForEstate(e, ADate); });
}
void TdmdKestroAnalysis::AddRentAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate) {
  EnsureClassification(false);
  ForEachTenancy(AEstate, cdClassification,
                 [&](TORUTenancy& t) { AddClassification(t.DisplayName(), t.GetRentAtDate(ADate), false); });
}
void TdmdKestroAnalysis::AddRentAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate) {
  EnsureClassification(true);
  ForEachEstate(APortfolio, [&](TORUEstate& e) { AddRentAnalysisForEstate(e, ADate); });
}
// Merges tenancies by covenant and sums the contracted income for the date, not the rent at the
// date that the rent analysis uses.
void TdmdKestroAnalysis::GetCovenantRentAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate) {
  EnsureClassification(false);
  ForEachTenancy(AEstate, cdClassification, [&](TORUTenancy& t) {
    AddClassification(t.CovenantStrengthDescription, t.GetContractedIncomeForDate(ADate), true);
  });
}
void TdmdKestroAnalysis::GetCovenantRentAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate) {
  EnsureClassification(true);
  ForEachEstate(APortfolio, [&](TORUEstate& e) { GetCovenantRentAnalysisForEstate(e, ADate); });
}
// Each ERV is rounded to four decimals before it is added, so the total is a sum of rounded
// figures.
void TdmdKestroAnalysis::GetCovenantERVAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate) {
  EnsureClassification(false);
  ForEachTenancy(AEstate, cdClassification, [&](TORUTenancy& t) {
    AddClassification(t.CovenantStrengthDescription, Round4(t.GetERVAtDate(ADate)), true);
  });
}
void TdmdKestroAnalysis::GetCovenantERVAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate) {
  EnsureClassification(true);
  ForEachEstate(APortfolio, [&](TORUEstate& e) { GetCovenantERVAnalysisForEstate(e, ADate); });
}
// Sums floor area under two fixed names: vacant units of 100 and 50 and a let one of 200 give
// Vacant with 2 units and 150, Occupied with 1 unit and 200. Vacancy is judged at ADate.
void TdmdKestroAnalysis::GetVacantAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate) {
  EnsureClassification(false);
  ForEachTenancy(AEstate, cdClassification, [&](TORUTenancy& t) {
    AddClassification(t.CurrentlyVacantAtDate(ADate) ? "Vacant" : "Occupied", t.AccommodationTotalArea(),
                      true);
  });
}
void TdmdKestroAnalysis::GetVacantAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate) {
  EnsureClassification(true);
  ForEachEstate(APortfolio, [&](TORUEstate& e) { GetVacantAnalysisForEstate(e, ADate); });
}
